#pragma once
// The loader's own rules for the instrument data files, for code that must agree with them
// (the data-present check, and the download's check of a file before it replaces a good one):
// one home, so they can never differ.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "data_format.h"
#include "sample_bank.h"

namespace instrument_files {

// Index files bigger than the largest well-formed one are refused unread.
constexpr int64_t kMaxIndexSize = 2 * data_format::kBlockSize + 4 +
                                  int64_t{data_format::kMaxInstruments} *
                                      (12 + 2 * data_format::kMaxTextLength + data_format::kInstrumentPositionsSize);
// No array of a sample file lies past this: a header, the gap, and an offset and a length of
// at most 2^31 - 1 floats each.
constexpr int64_t kMaxSampleFileSize =
    2 * data_format::kBlockSize + data_format::kSampleAreaGap + 4 * (2 * int64_t{INT32_MAX});

// Per string, the float offset just past the last array that any record of the index names
// in that string's sample file (0: none).
using string_ends = std::array<int64_t, data_format::kStrings>;

// Where the array at offset (in floats from the sample-area origin) starts in a sample file
// whose header is header bytes long. The loader reads an array of count floats only when the
// file reaches ArrayStart(header, offset + count); one that runs past the end stays unloaded.
constexpr int64_t ArrayStart(int64_t header, int64_t offset) {
  return header + data_format::kSampleAreaGap + 4 * offset;
}

// Reads the whole index at path as the loader does; false for anything the loader refuses.
// With out, the instruments land in a fresh array of count records (their dot positions
// unset). Without out no record is built and no name descrambled, so checking a file costs
// little more than reading it. ends (may be null) gets what the index names per string.
bool ReadIndexFile(const char* path, std::unique_ptr<instrument_record[]>* out, int32_t* count,
                   string_ends* ends = nullptr);

// The header length (1024 for the legacy format, 2048) of the open sample file f, read from
// its start, as the loader takes it for product_code; -1 when the loader refuses the file.
int64_t SampleFileHeader(FILE* f, const char* product_code);

}  // namespace instrument_files
