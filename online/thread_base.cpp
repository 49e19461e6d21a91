/*
 * Runs Run on a thread of its own, started and stopped under start_mutex. PassSleep lets Run wait
 * while still waking at once when a stop is requested.
 */
#include "thread_base.h"

#include <chrono>

thread_base::~thread_base() { StopAndJoin(); }

void thread_base::Start() {
  // With try_to_lock, a Start that races another Start or a StopAndJoin returns at once instead of
  // waiting.
  std::unique_lock<std::mutex> g(start_mutex, std::try_to_lock);
  if (!g.owns_lock() || thread_handle.Running()) return;
  {
    std::lock_guard<std::mutex> s(sleep_mutex);
    stop_requested = false;
  }
  if (thread_handle.Create([this] { ThreadProc(this); })) {
    started = true;
    was_started = true;
  }
}

int thread_base::ThreadProc(thread_base* self) {
  self->Run();
  return 1;
}

void thread_base::StopAndJoin() {
  std::lock_guard<std::mutex> g(start_mutex);
  {
    std::lock_guard<std::mutex> s(sleep_mutex);
    stop_requested = true;
  }
  sleep_cv.notify_all();
  thread_handle.Join();
  started = false;
}

void thread_base::PassSleep(int ms) {
  std::unique_lock<std::mutex> g(sleep_mutex);
  sleep_cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return stop_requested.load(); });
}
