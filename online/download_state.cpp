/*
 * Keeps the process-wide download state behind two mutexes: one for the message text, the other so
 * that a status and its stop flag change together. Every caller of the two accessors gets the same
 * function-local static.
 */
#include "download_state.h"

#include <cstring>

void download_state::shared_text::Set(const char* t) {
  if (!t) t = "";
  const size_t n = strnlen(t, kMessageSize - 1);
  std::lock_guard<std::mutex> g(mutex);
  std::memmove(text, t, n);
  text[n] = 0;
}

void download_state::shared_text::CopyTo(char* out, int size) const {
  if (!out || size <= 0) return;
  std::lock_guard<std::mutex> g(mutex);
  const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

download_state::shared_text::operator const char*() const {
  thread_local char copy[kMessageSize];
  CopyTo(copy, kMessageSize);
  return copy;
}

void download_state::SetStatus(int s) {
  std::lock_guard<std::mutex> g(transition);
  status = s;
  // Only requested (2) and downloading (3) let a download go on; any other status asks it to stop.
  stop_requested = (s != 2 && s != 3);
}

bool download_state::TakeRequest() {
  std::lock_guard<std::mutex> g(transition);
  // Of several workers, the first to get the lock moves 2 to 3; the others then see 3 and return
  // false.
  if (status != 2) return false;
  status = 3;
  stop_requested = false;
  return true;
}

bool download_state::ReplaceStatus(int from, int to) {
  std::lock_guard<std::mutex> g(transition);
  if (status != from) return false;
  status = to;
  stop_requested = (to != 2 && to != 3);
  return true;
}

download_state& process_download_state() {
  static download_state state;
  return state;
}

download_pauses& download_pause_settings() {
  static download_pauses pauses;
  return pauses;
}
