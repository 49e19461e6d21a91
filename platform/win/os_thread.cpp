/*
 * Wraps an optional std::thread. Create starts one only when no handle exists; Join waits for it,
 * or detaches when called from that thread, then drops the handle.
 */
#include "os_thread.h"

#include <system_error>

bool os_thread::Create(std::function<void()> body) {
  if (t) return false;
  try {
    t = std::make_unique<std::thread>(std::move(body));
  } catch (const std::system_error&) {
    t.reset();
    return false;
  }
  return true;
}

void os_thread::Join() {
  if (!t) return;
  if (t->get_id() == std::this_thread::get_id()) {
    t->detach();  // joining oneself would deadlock
  } else if (t->joinable()) {
    t->join();
  }
  t.reset();
}
