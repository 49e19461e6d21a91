#include "registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "private_profile.h"
#include "user_file.h"

namespace {

constexpr char kNumberPrefix[] = "dword:";

bool starts_with_number_prefix(const std::string& text) { return text.rfind(kNumberPrefix, 0) == 0; }

}  // namespace

std::string registry_file(registry_hive hive) {
  std::string dir;
  if (const char* env = std::getenv("VARNIX_REGISTRY_DIR"); env && *env) {
    dir = env;
  } else if (hive == registry_hive::current_user) {
    const char* home = std::getenv("HOME");
    dir = std::string(home ? home : "") + "/.config/varnix-registry";
  } else {
    dir = "/etc/varnix-registry";
  }
  if (dir.back() != '/') dir += '/';
  return dir + (hive == registry_hive::current_user ? "HKCU.ini" : "HKLM.ini");
}

bool registry_key::Open(registry_hive hive, const std::string& path) {
  values.clear();
  profile_file file;
  if (!file.Load(registry_file(hive).c_str())) {
    if (!file.LoadError().empty()) std::fprintf(stderr, "the registry file is not read: %s\n", file.LoadError().c_str());
    return false;
  }
  std::vector<profile_file::entry> entries;
  if (!file.Entries(path.c_str(), &entries)) return false;
  for (const profile_file::entry& e : entries) {
    registry_value v;
    v.name = e.name;
    // A quoted value is text, whatever it starts with.
    if (!e.quoted && starts_with_number_prefix(e.value)) {
      v.type = registry_value::dword;
      v.data = std::to_string(std::strtoul(e.value.c_str() + sizeof kNumberPrefix - 1, nullptr, 16));
    } else {
      v.data = e.value;
    }
    values.push_back(std::move(v));
  }
  return true;
}

bool registry_key::EnumValue(int index, registry_value& out) const {
  if (index < 0 || index >= Count()) return false;
  out = values[static_cast<size_t>(index)];
  return true;
}

bool registry_set_string(registry_hive hive, const std::string& path, const std::string& name,
                         const std::string& value) {
  // What would not read back as written: a line break in the value, a NUL anywhere (the
  // file's text would end there), a name or key path the profile rules read otherwise.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos || !profile_name_fits(name, false) ||
      !profile_name_fits(path, true))
    return false;
  const std::string file = registry_file(hive);
  profile_file ini;
  ini.Load(file.c_str());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(user_file_target(file)).parent_path(), ec);
  // Text that starts like a number stays text in quotes.
  ini.Set(path.c_str(), name.c_str(), value.c_str(), starts_with_number_prefix(value));
  std::string error;
  if (!ini.Save(file.c_str(), &error)) {
    std::fprintf(stderr, "the registry file cannot be written: %s\n", error.c_str());
    return false;
  }
  return true;
}
