#pragma once
// Initialisation files ("[section]" headers, "key=value" lines) read and written as the
// Windows private-profile calls do: section and key names ignore letter case, the first
// matching section and key win, and a write keeps every other line where it was.
#include <cstddef>
#include <cstdint>
#include <string>

// Copies the key's value (or def when the file, section or key is missing) into buf, cut to
// size - 1 characters and terminated. Quotes around a value are dropped. Returns the number
// of characters copied.
size_t profile_get_string(const char* path, const char* section, const char* key, const char* def, char* buf,
                          size_t size);

// The key's value as a number: leading white space, an optional sign, then the leading
// decimal digits (none reads as 0); 32-bit wrap-around like the system's conversion. def when
// the key is missing or its value empty.
uint32_t profile_get_int(const char* path, const char* section, const char* key, int def);

// Sets key=value in section: an existing key keeps its line, a new key goes after the last
// entry of its section, a new section goes to the end of the file. The file and nothing else
// is created when missing. The new file replaces the old one whole (written beside it, then
// renamed). False when it cannot be written.
bool profile_write_string(const char* path, const char* section, const char* key, const char* value);

// The value text as the system would read it (trimmed, outer quotes dropped); for tests.
std::string profile_value_text(const std::string& raw);
