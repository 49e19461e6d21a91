#pragma once
// Whether the data folder holds a usable instrument: the nine files in download order, each
// of the eight instrument files with a header the engine accepts.

// The nine data files in download order, with the index the link request sends for each.
struct data_file_entry {
  const char* name;
  const char* index;
};
constexpr int kDataFileCount = 9;
extern const data_file_entry kDataFiles[kDataFileCount];

// file_number 0 is the index, 1..7 the string files, anything else only has to open.
bool data_file_usable(const char* path, int file_number, const char* product_code);
// folder ends with '/'.
bool data_set_present(const char* folder, const char* product_code);

// The check a downloaded file passes before it replaces the one in folder (ends with '/'):
// the header as above; the index walked entry by entry as the loader reads it (text lengths,
// record fields, room for every entry); a string file long enough for every array that the
// index in folder gives its string. Other files only have to open.
bool downloaded_file_acceptable(const char* path, int file_number, const char* folder, const char* product_code);

// Removes the temporary ".part" files of the nine data files from folder that were last
// written at least min_age_seconds ago (0: all): what a killed download left behind.
void remove_partial_files(const char* folder, int min_age_seconds);
