#include "data_set_check.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "data_file.h"
#include "data_format.h"
#include "http_client.h"
#include "instrument_loader.h"
#include "update_check.h"

namespace df = data_format;

namespace {

// "Instrument.k.ZorbilTanqData", as the loader names file k.
constexpr data_file_entry instrument_file(int k, const char* index) {
  data_file_entry e{{}, index};
  int n = 0;
  for (const char* p = df::kBaseName; *p; ++p) e.name[n++] = *p;
  e.name[n++] = '.';
  e.name[n++] = static_cast<char>('0' + k);
  e.name[n++] = '.';
  for (const char* p = df::kExtension; *p; ++p) e.name[n++] = *p;
  return e;
}

constexpr data_file_entry marker_file(const char* index) {
  data_file_entry e{{}, index};
  for (int n = 0; df::kVersionMarker[n]; ++n) e.name[n] = df::kVersionMarker[n];
  return e;
}

// What a version marker holds at most: its version and a line end.
constexpr int64_t kMaxMarkerBytes = 64;

struct closer {
  FILE* f;
  ~closer() {
    if (f) std::fclose(f);
  }
};

int64_t size_of(FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The marker's version is its name before the extension: "v.145".
bool marker_acceptable(const char* path) {
  closer file{open_data_file(path, "rb")};
  if (!file.f) return false;
  char text[kMaxMarkerBytes + 1];
  const size_t n = std::fread(text, 1, sizeof text, file.f);
  if (n > static_cast<size_t>(kMaxMarkerBytes)) return false;
  const size_t version = std::strlen(df::kVersionMarker) - std::strlen(df::kExtension) - 1;
  if (n < version || std::memcmp(text, df::kVersionMarker, version) != 0) return false;
  for (size_t k = version; k < n; ++k)
    if (text[k] != '\n' && text[k] != '\r') return false;
  return true;
}

// Per string, what the index in folder names; false when that index is not one the loader takes.
bool index_in_folder(const char* folder, instrument_files::string_ends& ends) {
  if (!folder) return false;
  const std::string index = std::string(folder) + kDataFiles[0].name;
  return instrument_files::ReadIndexFile(index.c_str(), nullptr, nullptr, &ends);
}

// A string file as the loader takes it: a header it reads, and room for every array up to
// end (floats) that the index names in it, as the loader needs to read them.
bool string_file_holds(const char* path, const char* product_code, int64_t end) {
  closer file{open_data_file(path, "rb")};
  if (!file.f) return false;
  const int64_t header = instrument_files::SampleFileHeader(file.f, product_code);
  if (header < 0) return false;
  return end == 0 || size_of(file.f) >= instrument_files::ArrayStart(header, end);
}

// The names downloads into the data folder write: "<data file>.<pid>-<n>.part", the
// announcement picture's "<picture>.<pid>-<n>.part", and "<data file>.part" of earlier
// versions. Nothing else, however much it looks like one.
bool is_swept_name(const char* name) {
  std::string target;
  const bool temp = download_temp_target(name, target);
  for (const data_file_entry& entry : kDataFiles) {
    if (temp && target == entry.name) return true;
    if (!temp && std::string(entry.name) + kPartSuffix == name) return true;
  }
  char picture[kPathBufferSize];
  return temp && update_check::AnnouncementFileName(target.c_str(), picture, sizeof picture) && target == picture;
}

}  // namespace

const data_file_entry kDataFiles[kDataFileCount] = {
    instrument_file(0, "0"), instrument_file(1, "1"), instrument_file(2, "2"),
    instrument_file(3, "3"), instrument_file(4, "4"), instrument_file(5, "5"),
    instrument_file(6, "6"), instrument_file(7, "7"), marker_file("1000"),
};

bool data_file_usable(const char* path, int file_number, const char* product_code) {
  if (!path) return false;
  if (file_number == 0) return instrument_files::ReadIndexFile(path, nullptr, nullptr);
  closer file{open_data_file(path, "rb")};
  if (!file.f) return false;
  if (file_number < 0 || file_number > 7) return true;
  return instrument_files::SampleFileHeader(file.f, product_code) >= 0;
}

int64_t data_file_cap(int k, const char* folder) {
  if (k == 0) return instrument_files::kMaxIndexSize;
  if (k == kVersionMarkerFile) return kMaxMarkerBytes;
  instrument_files::string_ends ends;
  if (k < 1 || k > df::kStrings || !index_in_folder(folder, ends)) return instrument_files::kMaxSampleFileSize;
  constexpr int64_t kSlack = int64_t{64} << 20;
  const int64_t room = instrument_files::ArrayStart(2 * df::kBlockSize, ends[k - 1]);
  return std::min(instrument_files::kMaxSampleFileSize, 2 * room + kSlack);
}

bool downloaded_file_acceptable(const char* path, int k, const char* folder, const char* product_code) {
  if (k == kVersionMarkerFile) return marker_acceptable(path);
  if (k < 0 || k >= kDataFileCount || !data_file_usable(path, k, product_code)) return false;
  if (k == 0) return true;
  // A string file against the index already in the folder (the index comes first).
  instrument_files::string_ends ends;
  if (!index_in_folder(folder, ends)) return true;
  return string_file_holds(path, product_code, ends[k - 1]);
}

void remove_stale_partial_files(const char* folder) {
  if (!folder) return;
  DIR* dir = opendir(folder);
  if (!dir) return;
  const time_t now = std::time(nullptr);
  const int stale_seconds = stale_part_seconds();
  while (const dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (!is_swept_name(name)) continue;
    const std::string path = std::string(folder) + name;
    struct stat st;
    // Never a folder or a link (nor what it points to), whatever its name; a temporary that
    // is still being written is left to its download.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < stale_seconds) continue;
    unlink(path.c_str());
  }
  closedir(dir);
}

bool data_set_present(const char* folder, const char* product_code) {
  if (!folder) return false;
  // What a download killed with its program left behind: nothing writes it any more.
  remove_stale_partial_files(folder);
  auto path_of = [folder](int k) { return std::string(folder) + kDataFiles[k].name; };
  // The marker only has to open; the index is read whole (no names: cheap), then each string
  // file must hold every array it names, or the loader would leave that string silent.
  if (!data_file_usable(path_of(kVersionMarkerFile).c_str(), -1, product_code)) return false;
  instrument_files::string_ends ends;
  if (!index_in_folder(folder, ends)) return false;
  for (int k = 1; k <= df::kStrings; ++k)
    if (!string_file_holds(path_of(k).c_str(), product_code, ends[k - 1])) return false;
  return true;
}
