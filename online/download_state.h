#pragma once
#include <atomic>
#include <mutex>

// The one download state of the process, shared by the workers and editors of all instances.
// Status: 0 idle, 1 data missing, 2 download requested, 3 downloading, 4 download failed.
struct download_state {
  static constexpr int kMessageSize = 5000;

  // The status line. Threads read it as a copy of their own (see the conversion), so a line
  // rewritten meanwhile is never read half-changed.
  class shared_text {
   public:
    // Copies text, cut to 4999 bytes.
    void Set(const char* text);
    // A copy made for the calling thread; valid until its next read on this thread.
    operator const char*() const;
    void CopyTo(char* out, int size) const;

   private:
    mutable std::mutex mutex;
    char text[kMessageSize] = {};
  };

  std::atomic<int> status{0};
  std::atomic<bool> stop_requested{true};
  shared_text message;
  std::atomic<bool> first_use{true};

  // Writes the status; stop_requested becomes true unless it is 2 or 3.
  void SetStatus(int s);
  // Takes a requested download (2 -> 3) in one step; false when it was not requested (any
  // more), so of several workers only one takes it.
  bool TakeRequest();
  // Sets status `to` only while it is `from`, in one step: a download that ended leaves a
  // cancel (1) or a new request (2) made meanwhile as the user left it.
  bool ReplaceStatus(int from, int to);
  void SetMessage(const char* text) { message.Set(text); }

 private:
  std::mutex transition;  // makes the status and its stop flag change together
};

download_state& process_download_state();

// The pauses of the download sequence: after a worker takes a request, and after a cancel
// click (on the editor thread). Tests shorten them.
struct download_pauses {
  std::atomic<int> start_ms{500};
  std::atomic<int> cancel_ms{500};
};
download_pauses& download_pause_settings();
