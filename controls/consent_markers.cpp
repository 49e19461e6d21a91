// Writing and testing the consent marker files.
#include "consent_markers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "data_file.h"
#include "data_format.h"

namespace consent_markers {

bool MarkerPath(const char* data_folder, bool full, char* path, size_t capacity) {
  if (!data_folder || !path || capacity == 0) return false;
  const int n = std::snprintf(path, capacity, "%s%s.%s", data_folder, full ? kFullName : kBasicName,
                              data_format::kExtension);
  if (n <= 0 || static_cast<size_t>(n) >= capacity) {
    path[0] = 0;
    return false;
  }
  return true;
}

namespace {
// Removes the file a failed write left at path, but only while path still names the very file
// that write opened: a file put there since (or a link) belongs to someone else.
void remove_own_file(const char* path, const struct stat& written) {
  struct stat now;
  if (lstat(path, &now) != 0 || !S_ISREG(now.st_mode)) return;
  if (now.st_dev != written.st_dev || now.st_ino != written.st_ino) return;
  unlink(path);
}

bool marker_exists(const char* data_folder, bool full) {
  char path[kPathSize];
  if (!MarkerPath(data_folder, full, path, sizeof path)) return false;
  FILE* f = open_data_file(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
}  // namespace

bool WriteMarker(const char* data_folder, bool full) {
  char path[kPathSize];
  if (!MarkerPath(data_folder, full, path, sizeof path)) return false;
  FILE* f = open_data_file(path, "wb");
  if (!f) return false;
  struct stat opened;
  if (fstat(fileno(f), &opened) != 0) {
    // Without its identity the file cannot be told from another put at the path later.
    std::fclose(f);
    return false;
  }
  char content[kMarkerSize] = {};
  static_assert(data_format::kHeaderText.size() < kMarkerSize);
  std::memcpy(content, data_format::kHeaderText.data(), data_format::kHeaderText.size());
  bool written = std::fwrite(content, 1, sizeof content, f) == sizeof content;
  written = std::fflush(f) == 0 && written;
  written = std::fclose(f) == 0 && written;
  // Only the marker's existence is read back: a part of one (a full disk, a size limit) would
  // record a consent this write failed to store, and the next start would not ask again.
  if (!written) remove_own_file(path, opened);
  return written;
}

consent ReadConsent(const char* data_folder) {
  if (marker_exists(data_folder, false)) return consent::basic;
  if (marker_exists(data_folder, true)) return consent::full;
  return consent::none;
}

}  // namespace consent_markers
