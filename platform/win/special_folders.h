#pragma once
// Per-user folders that the Windows shell names.
#include <string>

// The local (non-roaming) application data folder: $XDG_CONFIG_HOME, else $HOME/.config.
// False when neither variable gives an absolute path.
bool local_app_data_folder(std::string* folder);
