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

// Per string, the float offset just past the last array of at least one float that the index
// names in that string's sample file (0: none).
using string_ends = std::array<int64_t, data_format::kStrings>;

// The order the loader reads one instrument's arrays of one string in: a single seek, to the
// origin named by the first fret it reads, then the arrays back to back, fret by fret and
// within a fret in the records' file order. A record with file_offset 0 has no array and
// takes no room, whatever its sample_count.
//
// The origin: the first positive file_offset among the seek slots of that fret, else slot
// 0's. offset_of(slot) gives the fret's file_offset of a slot.
template <class OffsetOfSlot>
int32_t ReadOrigin(OffsetOfSlot offset_of) {
  for (int slot : data_format::kSeekSlots)
    if (offset_of(slot) > 0) return offset_of(slot);
  return offset_of(0);
}
constexpr bool HasArray(int32_t file_offset) { return file_offset != 0; }
// The floats a record with an array takes in that order.
constexpr int64_t ArrayFloats(int32_t sample_count) { return sample_count > 0 ? sample_count : 0; }
// Whether the record's array lies where the index names it, read from float pos in that
// order. An empty array is read from nowhere, so it may be named anywhere.
constexpr bool ArrayInPlace(int32_t file_offset, int32_t sample_count, int64_t pos) {
  return !HasArray(file_offset) || ArrayFloats(sample_count) == 0 || file_offset == pos;
}

// Where the array at offset (in floats from the sample-area origin) starts in a sample file
// whose header is header bytes long. The loader reads an array of count floats only when the
// file reaches ArrayStart(header, offset + count); one that runs past the end stays unloaded.
constexpr int64_t ArrayStart(int64_t header, int64_t offset) {
  return header + data_format::kSampleAreaGap + 4 * offset;
}

// Reads the whole index at path as the loader does; false for anything the loader refuses,
// among them an index naming an array elsewhere than where the reading order puts it (the
// loader would play other data for it).
// With out, the instruments land in a fresh array of count records (their dot positions
// unset). Without out no record is built and no name descrambled, so checking a file costs
// little more than reading it. ends (may be null) gets what the index names per string.
bool ReadIndexFile(const char* path, std::unique_ptr<instrument_record[]>* out, int32_t* count,
                   string_ends* ends = nullptr);

// The header length (1024 for the legacy format, 2048) of the open sample file f, read from
// its start, as the loader takes it for product_code; -1 when the loader refuses the file.
int64_t SampleFileHeader(FILE* f, const char* product_code);

}  // namespace instrument_files
