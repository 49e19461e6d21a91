#pragma once
// Whether the data folder holds a usable instrument: the nine files in download order, each
// of the eight instrument files as the loader takes it.
#include <cstdint>

// The nine data files in download order, with the index the link request sends for each.
struct data_file_entry {
  char name[32];
  const char* index;
};
constexpr int kDataFileCount = 9;
constexpr int kVersionMarkerFile = 8;  // its place in kDataFiles
extern const data_file_entry kDataFiles[kDataFileCount];

// file_number 0 is the index, 1..7 the string files, anything else only has to open.
bool data_file_usable(const char* path, int file_number, const char* product_code);
// folder ends with '/'. The index as the loader reads it (every array named where the loader's
// reading order puts it), each string file with a header the loader takes and room for every
// array the index names in it, and a marker that opens: exactly when the loader plays every
// named array from its named place. A string file cut short would leave its string silent, so
// it makes no data set.
bool data_set_present(const char* folder, const char* product_code);

// The largest body the download takes for kDataFiles[k]: above the largest file the loader
// reads; an announced length over it is refused before any byte is written. With the index
// already in folder (it comes first), a string file's cap is twice the room that index names
// for it plus 64 MiB, so a hostile server cannot fill the disk with a file no record reads.
int64_t data_file_cap(int k, const char* folder = nullptr);

// The check a downloaded file for kDataFiles[k] passes before it replaces the one in folder
// (ends with '/'): the index read whole by the loader's own code; a string file's header as
// the loader takes it, and room for every array that the index in folder gives its string;
// the version marker holding its version ("v.145") and nothing but a line end.
bool downloaded_file_acceptable(const char* path, int k, const char* folder, const char* product_code);

// Removes the temporaries of downloads into folder that nothing has written for longer than a
// download's stall time-out allows: what a killed download left behind. Only regular files
// (never followed through a link) named exactly as the downloads name them: a data file's or
// the announcement picture's "<name>.<pid>-<n>.part", and a data file's "<name>.part" of
// earlier versions. A live download's file, in this process or another, stays; folders,
// links and every other name are never touched.
void remove_stale_partial_files(const char* folder);
