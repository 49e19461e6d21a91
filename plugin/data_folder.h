#pragma once
#include <string>

// The data folder: the "Path" value of the settings key (current user, else local machine)
// followed by "DATA/", or the default folder. Always ends with '/'.
// A value that is not a string, or that would not fit capacity bytes, counts as missing.
std::string resolve_data_folder(size_t capacity);

// The default: the ZorbilTanq folder under the user's program data.
std::string default_data_folder();

constexpr const char* kSettingsKey = "SOFTWARE\\ZORBIL TANQ\\varnix\\settings";
