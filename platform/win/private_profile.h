#pragma once
// Initialisation files ("[section]" headers, "key=value" lines) read and written as the
// Windows private-profile calls do: section and key names ignore letter case, the first
// matching section and key win, and a write keeps every other line where it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One file read once into memory: many keys are read and set on it, and it is written back
// once, so the cost does not grow with the number of keys times the file's size.
class profile_file {
 public:
  // False (and an empty file) when it cannot be read.
  bool Load(const char* path);
  // The key's value as the system would read it; false when the section or key is missing.
  bool Get(const char* section, const char* key, std::string* value) const;
  // As profile_get_string and profile_get_int below.
  size_t GetString(const char* section, const char* key, const char* def, char* buf, size_t size) const;
  uint32_t GetInt(const char* section, const char* key, int def) const;
  // Sets key=value in section: an existing key keeps its line, a new key goes after the last
  // entry of its section, a new section goes to the end of the file.
  void Set(const char* section, const char* key, const char* value);
  // Replaces the file at path whole (see user_file.h); false with the reason in *error.
  bool Save(const char* path, std::string* error) const;
  std::string Text() const;

 private:
  // Lines [first, end) of the first section of a name; first is the line after its header.
  struct range {
    size_t first, end;
  };
  const range* FindSection(const char* section) const;
  void Index() const;

  std::vector<std::string> lines;
  mutable std::unordered_map<std::string, range> sections;  // by lower-case name
  mutable bool indexed = false;
};

// Copies the key's value (or def when the file, section or key is missing) into buf, cut to
// size - 1 characters and terminated. Quotes around a value are dropped. Returns the number
// of characters copied.
size_t profile_get_string(const char* path, const char* section, const char* key, const char* def, char* buf,
                          size_t size);

// The key's value as a number: leading white space, an optional sign, then the leading
// decimal digits (none reads as 0); 32-bit wrap-around like the system's conversion. def when
// the key is missing or its value empty.
uint32_t profile_get_int(const char* path, const char* section, const char* key, int def);

// Sets key=value in section of the file at path (see profile_file::Set). The file and nothing
// else is created when missing. The new file replaces the old one whole, keeps its mode and is
// written through a symlink. False when it cannot be written.
bool profile_write_string(const char* path, const char* section, const char* key, const char* value);

// The value text as the system would read it (trimmed, outer quotes dropped); for tests.
std::string profile_value_text(const std::string& raw);
