#include "data_set_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "data_file.h"
#include "data_format.h"

namespace df = data_format;

const data_file_entry kDataFiles[kDataFileCount] = {
    {"Instrument.0.ZorbilTanqData", "0"}, {"Instrument.1.ZorbilTanqData", "1"},
    {"Instrument.2.ZorbilTanqData", "2"}, {"Instrument.3.ZorbilTanqData", "3"},
    {"Instrument.4.ZorbilTanqData", "4"}, {"Instrument.5.ZorbilTanqData", "5"},
    {"Instrument.6.ZorbilTanqData", "6"}, {"Instrument.7.ZorbilTanqData", "7"},
    {df::kVersionMarker, "1000"},
};

namespace {

bool has_terminator(const char* block) { return std::memchr(block, 0, df::kBlockSize) != nullptr; }

// A download writes its part file without pausing longer than its stall time-out.
constexpr int kStalePartSeconds = 120;

struct closer {
  FILE* f;
  ~closer() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool data_file_usable(const char* path, int file_number, const char* product_code) {
  if (!path) return false;
  closer file{open_data_file(path, "rb")};
  if (!file.f) return false;
  if (file_number < 0 || file_number > 7) return true;

  char a[df::kBlockSize], b[df::kBlockSize];
  if (std::fread(a, 1, sizeof a, file.f) != sizeof a || !has_terminator(a)) return false;
  const bool legacy = std::strstr(a, df::kLegacyMark) != nullptr;
  if (!legacy) {
    if (std::fread(b, 1, sizeof b, file.f) != sizeof b || !has_terminator(b)) return false;
    if (file_number > 0 && (std::string_view(a) != df::kHeaderText || !std::strstr(b, df::kFormatMark) ||
                            !product_code || !std::strstr(b, product_code)))
      return false;
  }
  if (file_number > 0) return true;

  // The index: a count the reader takes, and room for that many entries.
  int32_t count = 0;
  if (std::fread(&count, 1, 4, file.f) != 4 || count < 1 || count > df::kMaxInstruments) return false;
  struct stat st;
  if (fstat(fileno(file.f), &st) != 0) return false;
  const int64_t header = legacy ? df::kBlockSize : 2 * df::kBlockSize;
  const int64_t room = static_cast<int64_t>(st.st_size) - header - 4;
  return room >= int64_t{count} * (12 + df::kInstrumentPositionsSize);
}

namespace {

// Walks the index behind its header: per instrument two texts of 0..1023 bytes, a field, and
// 175 positions of 38 records whose offsets and counts are not negative. Fills, per string,
// the bytes its sample area must hold. False for anything the loader would refuse.
bool walk_index(FILE* f, int64_t header, int64_t (&area)[df::kStrings]) {
  for (int64_t& a : area) a = 0;
  if (std::fseek(f, static_cast<long>(header), SEEK_SET) != 0) return false;
  int32_t count = 0;
  if (std::fread(&count, 1, 4, f) != 4 || count < 1 || count > df::kMaxInstruments) return false;
  std::vector<unsigned char> positions(df::kInstrumentPositionsSize);
  for (int i = 0; i < count; ++i) {
    for (int text = 0; text < 2; ++text) {
      int32_t n = -1;
      if (std::fread(&n, 1, 4, f) != 4 || n < 0 || n > df::kMaxTextLength) return false;
      if (n > 0 && std::fseek(f, n, SEEK_CUR) != 0) return false;
    }
    int32_t unused = 0;
    if (std::fread(&unused, 1, 4, f) != 4) return false;
    if (std::fread(positions.data(), 1, positions.size(), f) != positions.size()) return false;
    for (int s = 0; s < df::kStrings; ++s) {
      for (int r = 0; r < df::kFrets * df::kRecordsPerPosition; ++r) {
        int32_t offset = 0, samples = 0;
        const unsigned char* record =
            positions.data() + static_cast<size_t>(s * df::kFrets * df::kRecordsPerPosition + r) * df::kRecordEntrySize;
        std::memcpy(&offset, record, 4);
        std::memcpy(&samples, record + 4, 4);
        if (offset < 0 || samples < 0) return false;
        if (offset > 0) area[s] = std::max(area[s], 4 * (int64_t{offset} + samples));
      }
    }
  }
  return true;
}

int64_t header_size(FILE* f) {
  char a[df::kBlockSize];
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(a, 1, sizeof a, f) != sizeof a) return -1;
  if (!has_terminator(a)) return -1;
  return std::strstr(a, df::kLegacyMark) ? df::kBlockSize : 2 * df::kBlockSize;
}

int64_t size_of(FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

bool downloaded_file_acceptable(const char* path, int file_number, const char* folder, const char* product_code) {
  if (!data_file_usable(path, file_number, product_code)) return false;
  if (file_number < 0 || file_number > 7) return true;
  int64_t area[df::kStrings];
  if (file_number == 0) {
    closer index{open_data_file(path, "rb")};
    return index.f && walk_index(index.f, header_size(index.f), area);
  }
  // A string file against the index already in the folder (the index comes first).
  char index_path[1024];
  const int n = std::snprintf(index_path, sizeof index_path, "%s%s", folder ? folder : "", kDataFiles[0].name);
  if (!folder || n < 0 || n >= static_cast<int>(sizeof index_path)) return true;
  closer index{open_data_file(index_path, "rb")};
  if (!index.f || !walk_index(index.f, header_size(index.f), area)) return true;
  closer file{open_data_file(path, "rb")};
  if (!file.f) return false;
  const int64_t header = header_size(file.f);
  return header > 0 && size_of(file.f) >= header + df::kSampleAreaGap + area[file_number - 1];
}

void remove_partial_files(const char* folder, int min_age_seconds) {
  if (!folder) return;
  const time_t now = std::time(nullptr);
  for (const data_file_entry& entry : kDataFiles) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s%s.part", folder, entry.name);
    if (n < 0 || n >= static_cast<int>(sizeof path)) continue;
    struct stat st;
    // A part file that is still being written is left to its download.
    if (lstat(path, &st) == 0 && now - st.st_mtime >= min_age_seconds) std::remove(path);
  }
}

bool data_set_present(const char* folder, const char* product_code) {
  if (!folder) return false;
  // What a download killed with its program left behind: nothing writes it any more.
  remove_partial_files(folder, kStalePartSeconds);
  for (int k = 0; k < kDataFileCount; ++k) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s%s", folder, kDataFiles[k].name);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
    if (!data_file_usable(path, k < 8 ? k : -1, product_code)) return false;
  }
  return true;
}
