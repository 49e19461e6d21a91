#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "os_thread.h"

// A worker thread that is started at most once and runs Run() until asked to stop.
class thread_base {
 public:
  thread_base() = default;
  virtual ~thread_base();
  thread_base(const thread_base&) = delete;
  thread_base& operator=(const thread_base&) = delete;

  // Creates the thread unless one exists; a failed creation can be retried. Any thread may
  // call it, the audio thread on its first note included: a call that finds another one
  // starting the thread leaves it to that one instead of waiting.
  void Start();
  // Sets the stop flag, wakes a sleeping pass, waits for the thread without a time-out and
  // closes its handle. A pass in progress finishes first.
  void StopAndJoin();
  bool IsStarted() const { return started.load(); }
  // A thread was created at some time (it may have ended since).
  bool WasStarted() const { return was_started.load(); }
  bool StopRequested() const { return stop_requested.load(); }

 protected:
  virtual void Run() = 0;
  // Sleeps ms, or less when a stop is asked for meanwhile.
  void PassSleep(int ms);

  std::atomic<bool> stop_requested{false};

 private:
  static int ThreadProc(thread_base* self);
  std::mutex start_mutex;  // guards thread_handle
  os_thread thread_handle;
  std::atomic<bool> started{false};
  std::atomic<bool> was_started{false};
  std::mutex sleep_mutex;
  std::condition_variable sleep_cv;
};
