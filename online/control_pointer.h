#pragma once
#include <atomic>

// A non-owning pointer to an editor control that one thread sets and the worker reads on
// every pass: atomic, with a plain pointer's face.
template <class T>
class control_pointer {
 public:
  control_pointer() = default;
  control_pointer(const control_pointer&) = delete;
  control_pointer& operator=(const control_pointer&) = delete;
  control_pointer& operator=(T* p) {
    ptr.store(p);
    return *this;
  }
  operator T*() const { return ptr.load(); }
  T* operator->() const { return ptr.load(); }
  T* get() const { return ptr.load(); }

 private:
  std::atomic<T*> ptr{nullptr};
};
