#include "data_set_check.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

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

bool data_set_present(const char* folder, const char* product_code) {
  if (!folder) return false;
  for (int k = 0; k < kDataFileCount; ++k) {
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s%s", folder, kDataFiles[k].name);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
    if (!data_file_usable(path, k < 8 ? k : -1, product_code)) return false;
  }
  return true;
}
