#pragma once
#include <atomic>
#include <mutex>
#include <thread>

// Re-entrant lock with the kit's Enter/Leave face; the same thread may take it again. It knows
// its owner, so code that must not call out while holding it (host notifications) can ask.
class critical_section {
 public:
  void Enter() {
    m.lock();
    Entered();
  }
  bool TryEnter() {
    if (!m.try_lock()) return false;
    Entered();
    return true;
  }
  void Leave() {
    if (--depth == 0) owner.store(std::thread::id(), std::memory_order_relaxed);
    m.unlock();
  }
  // std::lock_guard / std::unique_lock compatibility
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

  bool HeldByCurrentThread() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

 private:
  void Entered() {
    if (depth++ == 0) owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  std::recursive_mutex m;
  int depth = 0;  // changed only by the thread that holds m
  std::atomic<std::thread::id> owner{};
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
