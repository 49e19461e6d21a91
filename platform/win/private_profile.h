#pragma once
// Initialisation files ("[section]" headers, "key=value" lines) read and written as the
// Windows private-profile calls do. One reader and writer for the settings file and the
// registry's INI files, with one set of rules:
// - blanks round section names, keys and values are dropped; a value in matching quotes
//   ("..." or '...') loses them;
// - section names and keys ignore letter case, and the first section and key of a name win
//   (the registry's enumeration hands names as written; its callers compare them);
// - a line whose first non-blank is ";" or "#" is a comment; lines before the first section
//   belong to none;
// - a write keeps every other line where it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The largest file read: far past any settings or registry file, and a bound on the memory a
// broken or hostile file can take. A larger file is neither read nor replaced.
constexpr size_t kMaxProfileBytes = 16u << 20;

// One file read once into memory and indexed once: many keys are read and set on it, and it is
// written back once, so the cost does not grow with the number of keys times the file's size.
class profile_file {
 public:
  struct entry {
    std::string name, value;  // trimmed; the value without its quotes
    bool quoted = false;      // the value stood in quotes
  };

  // False (and an empty file) when it cannot be read. A file that is there but cannot be read
  // (too large, not a regular file, not readable) leaves the reason in LoadError().
  bool Load(const char* path);
  const std::string& LoadError() const { return load_error; }
  // The key's value as the system would read it; false when the section or key is missing.
  bool Get(const char* section, const char* key, std::string* value) const;
  // As profile_get_string and profile_get_int below.
  size_t GetString(const char* section, const char* key, const char* def, char* buf, size_t size) const;
  uint32_t GetInt(const char* section, const char* key, int def) const;
  // Every entry of the section in file order; false when there is no such section. A line
  // without "=" is an entry with an empty value.
  bool Entries(const char* section, std::vector<entry>* out) const;
  // Sets key=value in section: an existing key keeps its line, a new key goes after the last
  // entry of its section, a new section goes to the end of the file. Line breaks in the value
  // become blanks; the value is put in quotes when it would not read back as given (blanks at
  // its ends, quotes round it), or always with quote. False, and nothing set, for a section
  // or key name that would not read back (profile_name_fits).
  bool Set(const char* section, const char* key, const char* value, bool quote = false);
  // Replaces the file at path whole (see user_file.h); false with the reason in *error. A file
  // Load found but could not read is never replaced.
  bool Save(const char* path, std::string* error) const;
  std::string Text() const;

 private:
  // Lines [first, end) of the first section of a name (first is the line after its header),
  // and the entries a write added to it; they go after its last non-blank line, or after the
  // file's end for a section the write made.
  struct section_lines {
    size_t first, end;
    std::vector<std::string> added;
    bool made;
  };
  const section_lines* FindSection(const char* section) const;
  const std::string* FindEntry(const char* section, const char* key) const;
  void Index();

  std::vector<std::string> lines;                            // as read
  std::unordered_map<std::string, section_lines> sections;  // by lower-case name
  std::vector<std::string> new_sections;                     // names of sections a write made, in order
  std::string load_error;
};

// Whether a section name (section) or key reads back as written: not empty, no line break or
// NUL, no blank at either end, not starting as a comment (";", "#") or a header ("["), no "]"
// in a section name and no "=" in a key.
bool profile_name_fits(std::string_view name, bool section);

// How many times a file has been indexed in this process; for tests that count the work.
size_t profile_index_builds();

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
// written through a symlink. False when it cannot be written, or the section or key name
// would not read back (the file is then left as it is).
bool profile_write_string(const char* path, const char* section, const char* key, const char* value);

// The value text as the system would read it (trimmed, outer quotes dropped); for tests.
std::string profile_value_text(std::string_view raw);
