/*
 * Finds the data folder from the settings key's "Path" value, opening the current user's key first
 * and the local machine's second, and falls back to "ZorbilTanq/varnix/DATA/" under the XDG data
 * home.
 */
#include "data_folder.h"

#include <cstdlib>

#include "registry.h"

std::string default_data_folder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  // base is never empty here: a used XDG_DATA_HOME is non-empty, and the fallback always ends in
  // "/.local/share".
  if (base.back() != '/') base += '/';
  return base + "ZorbilTanq/varnix/DATA/";
}

std::string resolve_data_folder(size_t capacity) {
  registry_key key;
  if (key.Open(registry_hive::current_user, kSettingsKey) || key.Open(registry_hive::local_machine, kSettingsKey)) {
    // Indexes 0 to 99 are scanned, and a failed index is skipped rather than ending the scan. The
    // first value named "Path" decides: a non-string, an empty or an oversized one ends the search
    // with the default.
    for (int i = 0; i < 100; ++i) {
      registry_value v;
      if (!key.EnumValue(i, v)) continue;
      if (v.name != "Path") continue;
      if (v.type != registry_value::string) break;
      std::string folder = v.data;
      // An empty path would put the data folder in the host's working folder.
      if (folder.empty()) break;
      if (!folder.empty() && folder.back() != '/') folder += '/';
      folder += "DATA/";
      // The +1 keeps room for a terminating NUL. With capacity 256, a folder of 255 characters
      // passes and one of 256 falls back to the default.
      if (folder.size() + 1 > capacity) break;  // would not fit the path buffers
      return folder;
    }
  }
  return default_data_folder();
}
