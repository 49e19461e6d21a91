#pragma once
// Opening files from the data, settings and registry folders. A FIFO or a device put there
// would block an ordinary open (or a read) forever; these open only regular files, without
// ever waiting on the open.
#include <cstdio>

// Follows links. False for anything missing or not a regular file.
bool is_regular_file(const char* path);

// fopen modes ("r", "rb", "w", "wb", "a", "r+" ...). Null, with nothing truncated or
// created beyond what fopen would, when the path is not a regular file (or cannot be made one).
FILE* open_regular_file(const char* path, const char* mode);
