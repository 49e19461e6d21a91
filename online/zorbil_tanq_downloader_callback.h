#pragma once
#include <cstdint>

// Told about a running file download; answering true asks to cancel it.
// total is -1 while the server has not said how long the file is.
class zorbil_tanq_downloader_callback {
 public:
  virtual ~zorbil_tanq_downloader_callback() = default;
  virtual bool OnProgress(bool finished, bool error, int64_t downloaded, int64_t total, const char* path,
                          int file_number, int file_count) = 0;
};
