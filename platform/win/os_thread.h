#pragma once
#include <functional>
#include <memory>
#include <thread>

// A joinable OS thread behind a handle that is null when none was created.
class os_thread {
 public:
  os_thread() = default;
  ~os_thread() { Join(); }
  os_thread(const os_thread&) = delete;
  os_thread& operator=(const os_thread&) = delete;

  // False (and no handle) when the thread could not be created.
  bool Create(std::function<void()> body);
  bool Running() const { return t != nullptr; }
  // Waits without limit and closes the handle; a no-op without one or from the thread itself.
  void Join();

 private:
  std::unique_ptr<std::thread> t;
};
