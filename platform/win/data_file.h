#pragma once
#include <cstdio>

// Opens a data file with C runtime modes, and only when it is a regular file (a FIFO there must
// not block). For write modes ("w"/"W" in mode) it first creates the folder chain: each of the folders "/ZorbilTanq/", "/Varnix/" and "/DATA/" that the path
// contains, top down. Creation failures are ignored; the open decides the result.
FILE* open_data_file(const char* path, const char* mode);
