// Writing and testing the consent marker files.
#include "consent_markers.h"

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

bool WriteMarker(const char* data_folder, bool full) {
  char path[kPathSize];
  if (!MarkerPath(data_folder, full, path, sizeof path)) return false;
  FILE* f = open_data_file(path, "wb");
  if (!f) return false;
  char content[kMarkerSize] = {};
  static_assert(data_format::kHeaderText.size() < kMarkerSize);
  std::memcpy(content, data_format::kHeaderText.data(), data_format::kHeaderText.size());
  const bool written = std::fwrite(content, 1, sizeof content, f) == sizeof content;
  return (std::fclose(f) == 0) && written;
}

namespace {
bool marker_exists(const char* data_folder, bool full) {
  char path[kPathSize];
  if (!MarkerPath(data_folder, full, path, sizeof path)) return false;
  FILE* f = open_data_file(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
}  // namespace

consent ReadConsent(const char* data_folder) {
  if (marker_exists(data_folder, false)) return consent::basic;
  if (marker_exists(data_folder, true)) return consent::full;
  return consent::none;
}

}  // namespace consent_markers
