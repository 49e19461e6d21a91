/*
 * Picks the config base from XDG_CONFIG_HOME, else HOME plus /.config, accepting only absolute
 * values and leaving *folder untouched when it returns false.
 */
#include "special_folders.h"

#include <cstdlib>

bool local_app_data_folder(std::string* folder) {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    *folder = xdg;
    return true;
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    *folder = std::string(home) + "/.config";
    return true;
  }
  return false;
}
