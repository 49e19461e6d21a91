#include "private_profile.h"

#include "regular_file.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::vector<std::string> read_lines(const char* path, bool* exists) {
  std::vector<std::string> lines;
  std::ifstream in;
  if (is_regular_file(path)) in.open(path, std::ios::binary);
  *exists = static_cast<bool>(in);
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" (text after the bracket is ignored); false for any other line.
bool section_header(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  *name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key of an entry line; comment lines (";") and blank lines have none.
bool entry_key(const std::string& line, std::string* key) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  *key = trim(t.substr(0, eq));
  return true;
}

// Index range [first, end) of the first section named section: first is the line after its
// header. False when the file has no such section.
bool find_section(const std::vector<std::string>& lines, const char* section, size_t* first, size_t* end) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!section_header(lines[i], &name) || !same_name(name, section)) continue;
    size_t j = i + 1;
    while (j < lines.size() && !section_header(lines[j], &name)) ++j;
    *first = i + 1;
    *end = j;
    return true;
  }
  return false;
}

bool find_value(const char* path, const char* section, const char* key, std::string* value) {
  bool exists = false;
  std::vector<std::string> lines = read_lines(path, &exists);
  size_t first = 0, end = 0;
  if (!exists || !find_section(lines, section, &first, &end)) return false;
  std::string k;
  for (size_t i = first; i < end; ++i) {
    if (!entry_key(lines[i], &k) || !same_name(k, key)) continue;
    size_t eq = lines[i].find('=');
    *value = profile_value_text(eq == std::string::npos ? std::string() : lines[i].substr(eq + 1));
    return true;
  }
  return false;
}

}  // namespace

std::string profile_value_text(const std::string& raw) {
  std::string v = trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

size_t profile_get_string(const char* path, const char* section, const char* key, const char* def, char* buf,
                          size_t size) {
  if (!buf || size == 0) return 0;
  std::string value;
  if (!find_value(path, section, key, &value)) value = def ? def : "";
  // A value with a NUL byte in it ends there, as a C string would.
  size_t n = std::min(std::strlen(value.c_str()), size - 1);
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

uint32_t profile_get_int(const char* path, const char* section, const char* key, int def) {
  std::string value;
  if (!find_value(path, section, key, &value) || value.empty()) return static_cast<uint32_t>(def);
  const char* p = value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
  return negative ? 0u - n : n;
}

bool profile_write_string(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key || !value) return false;
  bool exists = false;
  std::vector<std::string> lines = read_lines(path, &exists);
  // A line break inside a value would start a line of its own (a section, another key).
  std::string text = value;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string entry = std::string(key) + "=" + text;

  size_t first = 0, end = 0;
  if (!find_section(lines, section, &first, &end)) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else {
    std::string k;
    bool done = false;
    size_t after_last = first;  // after the section's last non-blank line
    for (size_t i = first; i < end && !done; ++i) {
      if (!trim(lines[i]).empty()) after_last = i + 1;
      if (entry_key(lines[i], &k) && same_name(k, key)) {
        lines[i] = entry;
        done = true;
      }
    }
    if (!done) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after_last), entry);
  }

  std::string temp = std::string(path) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\n";
    out.flush();
    if (!out) {
      out.close();
      unlink(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}
