#include "thread_base.h"

#include <chrono>

thread_base::~thread_base() { StopAndJoin(); }

void thread_base::Start() {
  if (thread_handle.Running()) return;
  stop_requested = false;
  was_started = thread_handle.Create([this] { ThreadProc(this); }) || was_started;
}

int thread_base::ThreadProc(thread_base* self) {
  self->Run();
  return 1;
}

void thread_base::StopAndJoin() {
  {
    std::lock_guard<std::mutex> g(sleep_mutex);
    stop_requested = true;
  }
  sleep_cv.notify_all();
  thread_handle.Join();
}

void thread_base::PassSleep(int ms) {
  std::unique_lock<std::mutex> g(sleep_mutex);
  sleep_cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return stop_requested.load(); });
}
