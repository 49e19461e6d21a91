#pragma once
#include <atomic>

// The one download state of the process, shared by the workers of all instances.
struct download_state {
  static constexpr int kMessageSize = 5000;
  std::atomic<int> status{0};
  std::atomic<bool> stop_requested{true};
  char message[kMessageSize] = {};
  std::atomic<bool> first_use{true};

  void SetStatus(int s) {
    status = s;
    stop_requested = (s != 2 && s != 3);
  }
  // Copies text, cut to 4999 bytes.
  void SetMessage(const char* text);
};

download_state& process_download_state();
