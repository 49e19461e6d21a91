#include "registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>

#include "regular_file.h"
#include "user_file.h"

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

struct ini_section {
  std::string name;
  std::vector<std::string> lines;  // raw entry lines, in order
};

std::vector<ini_section> read_ini(const std::string& file, bool& found) {
  std::vector<ini_section> sections;
  std::ifstream in;
  if (is_regular_file(file.c_str())) in.open(file);
  found = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      sections.push_back({t.substr(1, t.size() - 2), {}});
    } else if (!sections.empty()) {
      sections.back().lines.push_back(t);
    }
  }
  return sections;
}

bool parse_value(const std::string& line, registry_value& v) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  v.name = trim(line.substr(0, eq));
  std::string data = line.substr(eq + 1);
  if (data.rfind("dword:", 0) == 0) {
    char* end = nullptr;
    unsigned long n = std::strtoul(data.c_str() + 6, &end, 16);
    v.type = registry_value::dword;
    v.data = std::to_string(n);
  } else {
    v.type = registry_value::string;
    v.data = data;
  }
  return true;
}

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
  bool found = false;
  auto sections = read_ini(registry_file(hive), found);
  if (!found) return false;
  for (const auto& s : sections) {
    if (s.name != path) continue;
    for (const auto& line : s.lines) {
      registry_value v;
      if (parse_value(line, v)) values.push_back(v);
    }
    return true;
  }
  return false;
}

bool registry_key::EnumValue(int index, registry_value& out) const {
  if (index < 0 || index >= Count()) return false;
  out = values[static_cast<size_t>(index)];
  return true;
}

bool registry_set_string(registry_hive hive, const std::string& path, const std::string& name,
                         const std::string& value) {
  if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos ||
      name.find('=') != std::string::npos)
    return false;
  const std::string file = registry_file(hive);
  // Every line the write does not change stays as it was: comments, blanks, spacing.
  std::vector<std::string> lines;
  {
    std::ifstream in;
    if (is_regular_file(file.c_str())) in.open(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string entry = name + "=" + value;
  size_t header = lines.size();
  for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
    if (trim(lines[i]) == "[" + path + "]") header = i;
  if (header == lines.size()) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + path + "]");
    lines.push_back(entry);
  } else {
    bool replaced = false;
    size_t after_last = header + 1;  // after the section's last entry
    for (size_t i = header + 1; i < lines.size(); ++i) {
      const std::string t = trim(lines[i]);
      if (!t.empty() && t.front() == '[' && t.back() == ']') break;
      if (t.empty() || t[0] == ';' || t[0] == '#') continue;
      after_last = i + 1;
      registry_value v;
      if (parse_value(t, v) && v.name == name) {
        lines[i] = entry;
        replaced = true;
      }
    }
    if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after_last), entry);
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";

  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(user_file_target(file)).parent_path(), ec);
  std::string error;
  if (!replace_user_file(file, text, &error)) {
    std::fprintf(stderr, "the registry file cannot be written: %s\n", error.c_str());
    return false;
  }
  return true;
}
