#include "private_profile.h"

#include "regular_file.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string_view>

#include "user_file.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool same_name(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// "[name]" (text after the bracket is ignored); false for any other line.
bool section_header(const std::string& line, std::string_view* name) {
  std::string_view t = trim(line);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  *name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// The key of an entry line; comment lines (";") and blank lines have none.
bool entry_key(const std::string& line, std::string_view* key) {
  std::string_view t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  *key = trim(t.substr(0, t.find('=')));
  return true;
}

}  // namespace

std::string profile_value_text(const std::string& raw) {
  std::string v(trim(raw));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

bool profile_file::Load(const char* path) {
  lines.clear();
  indexed = false;
  // Only a regular file: a FIFO or device in its place would block the open.
  if (!path || !is_regular_file(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return true;
}

void profile_file::Index() const {
  sections.clear();
  std::string_view name;
  std::string open;  // the section being walked, when it is the first of its name
  bool first_of_name = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!section_header(lines[i], &name)) continue;
    if (first_of_name) sections[open].end = i;
    open = lower(name);
    first_of_name = sections.emplace(open, range{i + 1, lines.size()}).second;
  }
  indexed = true;
}

const profile_file::range* profile_file::FindSection(const char* section) const {
  if (!indexed) Index();
  auto it = sections.find(lower(section));
  return it == sections.end() ? nullptr : &it->second;
}

bool profile_file::Get(const char* section, const char* key, std::string* value) const {
  const range* r = FindSection(section);
  if (!r) return false;
  std::string_view k;
  for (size_t i = r->first; i < r->end; ++i) {
    if (!entry_key(lines[i], &k) || !same_name(k, key)) continue;
    const size_t eq = lines[i].find('=');
    *value = profile_value_text(eq == std::string::npos ? std::string() : lines[i].substr(eq + 1));
    return true;
  }
  return false;
}

size_t profile_file::GetString(const char* section, const char* key, const char* def, char* buf,
                               size_t size) const {
  if (!buf || size == 0) return 0;
  std::string value;
  if (!Get(section, key, &value)) value = def ? def : "";
  // A value with a NUL byte in it ends there, as a C string would.
  const size_t n = std::min(std::strlen(value.c_str()), size - 1);
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

uint32_t profile_file::GetInt(const char* section, const char* key, int def) const {
  std::string value;
  if (!Get(section, key, &value) || value.empty()) return static_cast<uint32_t>(def);
  const char* p = value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
  return negative ? 0u - n : n;
}

void profile_file::Set(const char* section, const char* key, const char* value) {
  // A line break inside a value would start a line of its own (a section, another key).
  std::string text = value;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::string entry = std::string(key) + "=" + text;

  const range* r = FindSection(section);
  if (!r) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(entry));
    indexed = false;
    return;
  }
  std::string_view k;
  size_t after_last = r->first;  // after the section's last non-blank line
  for (size_t i = r->first; i < r->end; ++i) {
    if (!trim(lines[i]).empty()) after_last = i + 1;
    if (entry_key(lines[i], &k) && same_name(k, key)) {
      lines[i] = std::move(entry);
      return;
    }
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after_last), std::move(entry));
  indexed = false;
}

std::string profile_file::Text() const {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

bool profile_file::Save(const char* path, std::string* error) const {
  if (!path) return false;
  return replace_user_file(path, Text(), error);
}

size_t profile_get_string(const char* path, const char* section, const char* key, const char* def, char* buf,
                          size_t size) {
  profile_file file;
  file.Load(path);
  return file.GetString(section, key, def, buf, size);
}

uint32_t profile_get_int(const char* path, const char* section, const char* key, int def) {
  profile_file file;
  file.Load(path);
  return file.GetInt(section, key, def);
}

bool profile_write_string(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key || !value) return false;
  profile_file file;
  file.Load(path);
  file.Set(section, key, value);
  return file.Save(path, nullptr);
}
