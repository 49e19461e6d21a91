#pragma once
// The loader's own rules for the instrument data files, for code that must agree with them
// (the download's check of a file before it replaces a good one): one home, so the two can
// never differ.
#include <cstdint>
#include <cstdio>
#include <functional>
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

// Reads the whole index at path as the loader does; false for anything the loader refuses.
// With out, the instruments land in a fresh array of count records (their dot positions
// unset); without, each is read into one scratch record that seen (may be empty) looks at.
bool ReadIndexFile(const char* path, std::unique_ptr<instrument_record[]>* out, int32_t* count,
                   const std::function<void(const instrument_record&)>& seen);

// The header length (1024 for the legacy format, 2048) of the open sample file f, read from
// its start, as the loader takes it for product_code; -1 when the loader refuses the file.
int64_t SampleFileHeader(FILE* f, const char* product_code);

}  // namespace instrument_files
