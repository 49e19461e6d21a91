#pragma once
// The registry on Linux: INI files HKCU.ini and HKLM.ini, read and written by the profile
// reader (private_profile.h, whose rules for blanks, quotes, comments and letter case hold here
// too). A section is a key path ("SOFTWARE\ZORBIL TANQ\varnix\settings"); its entries are the
// values, in file order, named as written. "name=text" is a string value ("name=\"text\"" too);
// an unquoted "name=dword:1a" a 32-bit number.
#include <string>
#include <vector>

enum class registry_hive { current_user, local_machine };

struct registry_value {
  enum kind { string, dword };
  std::string name;
  kind type = string;
  std::string data;  // the text, or the number in decimal
};

// Folder of the hive's file: $VARNIX_REGISTRY_DIR, else ~/.config/varnix-registry/ (user)
// or /etc/varnix-registry/ (machine).
std::string registry_file(registry_hive hive);

class registry_key {
 public:
  // False when the hive's file or the key's section does not exist.
  bool Open(registry_hive hive, const std::string& path);
  // Value by enumeration index; false past the end.
  bool EnumValue(int index, registry_value& out) const;
  int Count() const { return static_cast<int>(values.size()); }

 private:
  std::vector<registry_value> values;
};

// Writes (replaces) a string value so that it reads back as written; used by tests and tools.
// False for a name, path or value that could not read back (a NUL byte anywhere, a line break;
// in a name or path blanks at its ends or what profile_name_fits refuses), and when the file
// cannot be written (one line on stderr says why).
bool registry_set_string(registry_hive hive, const std::string& path, const std::string& name,
                         const std::string& value);
