#pragma once
// The single-instance guard: a lock on a file named after the guard, in $XDG_RUNTIME_DIR (else
// /tmp/varnix-<uid>). The system drops the lock when the process ends, however it ends.
#include <string>

class single_instance_guard {
 public:
  enum result { acquired, already_running, failed };

  single_instance_guard() = default;
  ~single_instance_guard() { Release(); }
  single_instance_guard(const single_instance_guard&) = delete;
  single_instance_guard& operator=(const single_instance_guard&) = delete;

  // Takes the guard named name. On failure error says why.
  result Acquire(const char* name, std::string* error);
  void Release();

 private:
  int fd = -1;
};

// The folder of the guards' lock files.
std::string single_instance_folder();
