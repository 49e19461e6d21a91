#pragma once
// The registry on Linux: INI files HKCU.ini and HKLM.ini. A section is a key path as the code
// spells it ("SOFTWARE\ZORBIL TANQ\varnix\settings"); its entries are the values, in file order.
// "name=text" is a string value; "name=dword:1a" a 32-bit number.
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

// Writes (replaces) a string value; used by tests and tools.
bool registry_set_string(registry_hive hive, const std::string& path, const std::string& name,
                         const std::string& value);
