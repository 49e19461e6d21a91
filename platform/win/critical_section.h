#pragma once
#include <mutex>

// Re-entrant lock with the kit's Enter/Leave face; the same thread may take it again.
class critical_section {
 public:
  void Enter() { m.lock(); }
  bool TryEnter() { return m.try_lock(); }
  void Leave() { m.unlock(); }
  // std::lock_guard / std::unique_lock compatibility
  void lock() { m.lock(); }
  bool try_lock() { return m.try_lock(); }
  void unlock() { m.unlock(); }

 private:
  std::recursive_mutex m;
};

class critical_section_guard {
 public:
  explicit critical_section_guard(critical_section& c) : cs(c) { cs.Enter(); }
  ~critical_section_guard() { cs.Leave(); }
  critical_section_guard(const critical_section_guard&) = delete;
  critical_section_guard& operator=(const critical_section_guard&) = delete;

 private:
  critical_section& cs;
};
