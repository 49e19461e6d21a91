#pragma once
// A progress callback that records every report and can cancel once enough has arrived.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zorbil_tanq_downloader_callback.h"

class recording_progress : public zorbil_tanq_downloader_callback {
 public:
  struct call {
    bool finished, error;
    int64_t downloaded, total;
    std::string path;
    int file_number, file_count;
  };
  // Cancels at the first running report with at least this many bytes; -1 never.
  int64_t cancel_after_bytes = -1;
  std::vector<call> calls;

  bool OnProgress(bool finished, bool error, int64_t downloaded, int64_t total, const char* path, int file_number,
                  int file_count) override {
    calls.push_back({finished, error, downloaded, total, path ? path : "", file_number, file_count});
    return !finished && cancel_after_bytes >= 0 && downloaded >= cancel_after_bytes;
  }
};
