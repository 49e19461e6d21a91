#include "private_profile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "regular_file.h"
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

// The key of an entry line; comment lines (";" or "#") and blank lines have none.
bool entry_key(const std::string& line, std::string_view* key) {
  std::string_view t = trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  *key = trim(t.substr(0, t.find('=')));
  return true;
}

// The text after an entry's first "=", as it stands; empty without one.
std::string_view entry_value(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
}

std::atomic<size_t> index_builds{0};

// The whole file at path into *text. False when it cannot be read, with the reason in *error
// unless the file is simply not there.
bool read_bounded(const char* path, std::string* text, std::string* error) {
  if (!path) return false;
  // Only a regular file: a FIFO or device in its place would block the open.
  FILE* f = open_regular_file(path, "rb");
  if (!f) {
    if (errno == EINVAL) *error = std::string(path) + " is not a regular file";
    else if (errno != ENOENT && errno != ENOTDIR) *error = std::string(path) + ": " + std::strerror(errno);
    return false;
  }
  // The size first, so a huge or sparse file is refused without a byte of it read; one byte
  // more than the size is asked for, so a file that grew past the bound meanwhile is too.
  struct stat st;
  const bool small = fstat(fileno(f), &st) == 0 && static_cast<unsigned long long>(st.st_size) <= kMaxProfileBytes;
  size_t n = 0;
  if (small) {
    text->resize(static_cast<size_t>(st.st_size) + 1);
    while (n < text->size()) {
      const size_t got = std::fread(text->data() + n, 1, text->size() - n, f);
      if (got == 0) break;
      n += got;
    }
    text->resize(n);
  }
  const bool read_error = small && std::ferror(f);
  std::fclose(f);
  if (!small || n > kMaxProfileBytes)
    *error = std::string(path) + " is not read: larger than " + std::to_string(kMaxProfileBytes >> 20) + " MB";
  else if (read_error)
    *error = std::string(path) + ": cannot be read";
  return error->empty();
}

}  // namespace

std::string profile_value_text(std::string_view raw) {
  std::string v(trim(raw));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

size_t profile_index_builds() { return index_builds.load(); }

bool profile_file::Load(const char* path) {
  lines.clear();
  sections.clear();
  new_sections.clear();
  load_error.clear();
  std::string text;
  if (!read_bounded(path, &text, &load_error)) return false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t cut = end;
    if (cut > at && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text, at, cut - at);
    at = end + 1;
  }
  Index();
  return true;
}

void profile_file::Index() {
  ++index_builds;
  sections.clear();
  std::string_view name;
  std::string open;  // the section being walked, when it is the first of its name
  bool first_of_name = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!section_header(lines[i], &name)) continue;
    if (first_of_name) sections[open].end = i;
    open = lower(name);
    first_of_name = sections.emplace(open, section_lines{i + 1, lines.size(), {}, false}).second;
  }
}

const profile_file::section_lines* profile_file::FindSection(const char* section) const {
  auto it = sections.find(lower(trim(section)));
  return it == sections.end() ? nullptr : &it->second;
}

const std::string* profile_file::FindEntry(const char* section, const char* key) const {
  const section_lines* s = FindSection(section);
  if (!s) return nullptr;
  std::string_view k;
  for (size_t i = s->first; i < s->end; ++i)
    if (entry_key(lines[i], &k) && same_name(k, key)) return &lines[i];
  for (const std::string& line : s->added)
    if (entry_key(line, &k) && same_name(k, key)) return &line;
  return nullptr;
}

bool profile_file::Get(const char* section, const char* key, std::string* value) const {
  const std::string* line = FindEntry(section, key);
  if (!line) return false;
  *value = profile_value_text(entry_value(*line));
  return true;
}

bool profile_file::Entries(const char* section, std::vector<entry>* out) const {
  const section_lines* s = FindSection(section);
  if (!s) return false;
  out->clear();
  auto add = [out](const std::string& line) {
    std::string_view k;
    if (!entry_key(line, &k)) return;
    const std::string raw(trim(entry_value(line)));
    std::string value = profile_value_text(raw);
    out->push_back({std::string(k), value, value.size() != raw.size()});
  };
  for (size_t i = s->first; i < s->end; ++i) add(lines[i]);
  for (const std::string& line : s->added) add(line);
  return true;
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

bool profile_name_fits(std::string_view name, bool section) {
  if (name.empty() || blank(name.front()) || blank(name.back())) return false;
  if (name.front() == ';' || name.front() == '#' || name.front() == '[') return false;
  return name.find_first_of(std::string_view(section ? "\r\n]\0" : "\r\n=\0", 4)) == std::string_view::npos;
}

bool profile_file::Set(const char* section, const char* key, const char* value, bool quote) {
  // A name with a line break would add lines of its own (a section, another key), and one that
  // reads back otherwise would add a new line at every write.
  if (!section || !key || !value || !profile_name_fits(section, true) || !profile_name_fits(key, false)) return false;
  // A line break inside a value would start a line of its own (a section, another key).
  std::string text = value;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  if (quote || profile_value_text(text) != text) text = "\"" + text + "\"";
  std::string entry = std::string(key) + "=" + text;

  if (const std::string* line = FindEntry(section, key)) {
    *const_cast<std::string*>(line) = std::move(entry);  // a line of this (non-const) file
    return true;
  }
  auto it = sections.find(lower(trim(section)));
  if (it == sections.end()) {
    // A new section: indexed here, so no write ever indexes the file again.
    it = sections.emplace(lower(trim(section)), section_lines{lines.size(), lines.size(), {}, true}).first;
    new_sections.emplace_back(trim(section));
  }
  it->second.added.push_back(std::move(entry));
  return true;
}

std::string profile_file::Text() const {
  // Where each section's added entries go: after its last non-blank line.
  std::vector<std::pair<size_t, const std::vector<std::string>*>> inserts;
  for (const auto& [name, s] : sections) {
    if (s.added.empty() || s.made) continue;
    size_t after_last = s.first;
    for (size_t i = s.first; i < s.end; ++i)
      if (!trim(lines[i]).empty()) after_last = i + 1;
    inserts.emplace_back(after_last, &s.added);
  }
  std::sort(inserts.begin(), inserts.end());
  std::string text;
  bool last_blank = true;  // nothing written yet counts as blank
  auto put = [&](std::string_view line) {
    text += line;
    text += '\n';
    last_blank = trim(line).empty();
  };
  size_t next = 0;
  for (size_t i = 0; i <= lines.size(); ++i) {
    for (; next < inserts.size() && inserts[next].first == i; ++next)
      for (const std::string& line : *inserts[next].second) put(line);
    if (i < lines.size()) put(lines[i]);
  }
  for (const std::string& name : new_sections) {
    if (!last_blank) put("");
    put("[" + name + "]");
    for (const std::string& line : sections.at(lower(name)).added) put(line);
  }
  return text;
}

bool profile_file::Save(const char* path, std::string* error) const {
  if (!path) return false;
  // What could not be read cannot be kept: the file is left as it is.
  if (!load_error.empty()) {
    if (error) *error = load_error;
    return false;
  }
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
  return file.Set(section, key, value) && file.Save(path, nullptr);
}
