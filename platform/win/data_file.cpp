#include "data_file.h"

#include "regular_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

// Case-insensitive: the default data folder spells "varnix" in lower case, and the chain
// must still be made for it.
const char* find_folder(const char* path, const char* name) {
  size_t n = std::strlen(name);
  for (const char* p = path; *p; ++p)
    if (strncasecmp(p, name, n) == 0) return p;
  return nullptr;
}

void make_prefix(const char* path, const char* found, size_t name_len) {
  size_t len = static_cast<size_t>(found - path) + name_len;
  if (len > 3000) return;
  std::string dir(path, len);
  // Parents first, so a fresh home without ~/.local/share still gets its chain.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) != 0) mkdir(part.c_str(), 0755);
  }
}

}  // namespace

FILE* open_data_file(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  if (std::strchr(mode, 'w') || std::strchr(mode, 'W')) {
    for (const char* name : {"/ZorbilTanq/", "/Varnix/", "/DATA/"}) {
      if (const char* found = find_folder(path, name)) make_prefix(path, found, std::strlen(name));
    }
  }
  std::string m;
  for (const char* c = mode; *c; ++c) m += (*c == 'W') ? 'w' : *c;
  return open_regular_file(path, m.c_str());
}
