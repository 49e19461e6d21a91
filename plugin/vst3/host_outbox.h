#pragma once
// Host notifications waiting for the host's user-interface thread: restart flags, and the
// parameters whose new values the host has not been told yet. Posting is lock-free and
// allocates nothing, so the audio thread and code under the plug-in lock post here and the
// user-interface thread delivers.
#include <atomic>
#include <cstdint>
#include <memory>

class host_outbox {
 public:
  explicit host_outbox(int n_params);

  // Any thread.
  void PostRestart(int32_t flags) { restart_flags.fetch_or(flags, std::memory_order_acq_rel); }
  void PostEdit(int idx);
  bool Empty() const;

  // The delivering thread: takes what was posted.
  int32_t TakeRestart() { return restart_flags.exchange(0, std::memory_order_acq_rel); }
  // Calls f(idx) for every parameter posted since the last call, lowest index first.
  template <class F>
  void TakeEdits(F&& f) {
    for (int w = 0; w < words; ++w) {
      uint64_t bits = edit_bits[w].exchange(0, std::memory_order_acq_rel);
      for (; bits; bits &= bits - 1) f(w * 64 + __builtin_ctzll(bits));
    }
  }

 private:
  std::atomic<int32_t> restart_flags{0};
  int n_params;
  int words;
  std::unique_ptr<std::atomic<uint64_t>[]> edit_bits;
};

// Marks a host call that hosts make under their own locks (setActive, setupProcessing,
// getState, setState): nothing reaches the host from inside one, on the thread that runs it.
class host_locked_call {
 public:
  host_locked_call() { ++depth; }
  ~host_locked_call() { --depth; }
  host_locked_call(const host_locked_call&) = delete;
  host_locked_call& operator=(const host_locked_call&) = delete;
  static bool Active() { return depth > 0; }

 private:
  static thread_local int depth;
};

// Marks the product parameter whose host change is being applied on this thread: the plug-in
// never sends the host's own value back as an edit.
class host_value_scope {
 public:
  explicit host_value_scope(int idx) : previous(current) { current = idx; }
  ~host_value_scope() { current = previous; }
  host_value_scope(const host_value_scope&) = delete;
  host_value_scope& operator=(const host_value_scope&) = delete;
  static int Current() { return current; }

 private:
  int previous;
  static thread_local int current;
};
