#pragma once
// Host notifications the plug-in posts for the host: restart flags, and the parameters whose new
// values the host has not been told yet. Posting is lock-free and allocates nothing, so the
// audio thread and code under the plug-in lock post here. Each changed parameter goes two ways:
// the editor's user-interface turns deliver it as an edit (hosts that read the controller), and
// the next process call reports it as an output parameter change (hosts that cache values, and
// every host while no editor is open).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// Whether a value the host sent is one already held or reported: hosts may pass values through
// a float on their way back.
inline bool same_host_value(double sent, double held) { return static_cast<float>(sent) == static_cast<float>(held); }

// One flag per parameter, set from any thread and taken by one thread.
class param_flags {
 public:
  explicit param_flags(int n_params);

  void Set(int idx) { Change(idx, true); }
  void SetAll();
  void Clear(int idx) { Change(idx, false); }
  bool Any() const;
  // Calls f(idx) for every flag set since the last call, lowest index first, and clears them.
  template <class F>
  void Take(F&& f) {
    for (int w = 0; w < words; ++w) {
      uint64_t bits = flags[w].exchange(0, std::memory_order_acq_rel);
      for (; bits; bits &= bits - 1) f(w * 64 + __builtin_ctzll(bits));
    }
  }

 private:
  void Change(int idx, bool set);
  int n_params;
  int words;
  std::unique_ptr<std::atomic<uint64_t>[]> flags;
};

// The values the plug-in reported for each parameter, as an output change or an edit, since the
// host last sent one of its own. A value the host hands back that equals the newest of them, made
// less than kEchoWindow ago, or an older one that a newer report replaced less than kEchoWindow
// ago, is an echo, not an edit. No report stays one for good: the plug-in's value can move away
// from its newest report without a new one (a restored state), and a later host value equal to
// it is then the user's edit.
// Compared as floats: hosts may pass values through a float on the way back. Any thread;
// lock-free, no allocation; reads the monotonic clock.
class reported_values {
 public:
  // A host hands a value back within a block or one of its timer periods (JUCE reads its cache
  // on a 60 Hz timer, and may hand back what it read just before a newer report reached it). The
  // longest block a host asks for, 8192 frames at 22.05 kHz, lasts 372 ms: half a second covers
  // it with a timer period to spare, and is far shorter than a person takes to set a value back.
  static constexpr std::chrono::milliseconds kEchoWindow{500};

  explicit reported_values(int n_params);

  void Note(int idx, double value);
  bool Holds(int idx, double value) const;
  // The host sent a value of its own: what it hands back from now on is its edit.
  void Forget(int idx);

 private:
  // Reports of one parameter within the window, at most; older ones fall out.
  static constexpr uint32_t kDepth = 8;
  static int64_t Now();
  bool Valid(int idx) const { return idx >= 0 && idx < n_params; }
  size_t Slot(int idx, uint32_t n) const { return static_cast<size_t>(idx) * kDepth + n % kDepth; }
  int n_params;
  std::unique_ptr<std::atomic<float>[]> values;         // kDepth per parameter; NaN: empty
  std::unique_ptr<std::atomic<int64_t>[]> reported_at;  // when each was reported (Now)
  std::unique_ptr<std::atomic<uint32_t>[]> next;        // the slot the next report takes
};

class host_outbox {
 public:
  explicit host_outbox(int n_params) : edits(n_params), outputs(n_params), reported(n_params) {}

  // Any thread.
  void PostRestart(int32_t flags) { restart_flags.fetch_or(flags, std::memory_order_acq_rel); }
  void PostEdit(int idx) {
    edits.Set(idx);
    outputs.Set(idx);
  }
  // Every value may have changed (a preset, a restored state): the next output changes carry
  // them all, so a host that gets no restart outside an editor still learns them.
  void PostAllOutputs() { outputs.SetAll(); }
  // The host has just sent this value in process: nothing pending for it goes back.
  void Withdraw(int idx) {
    edits.Clear(idx);
    outputs.Clear(idx);
  }
  // A value that reached the host, as an output change or an edit (any thread).
  void NoteReported(int idx, double value) { reported.Note(idx, value); }
  // Whether a value the host hands back is one the plug-in reported itself.
  bool IsEcho(int idx, double value) const { return reported.Holds(idx, value); }
  // The host sent a value of its own.
  void HostSent(int idx) { reported.Forget(idx); }
  // Whether the user-interface thread has anything to deliver.
  bool Empty() const { return !restart_flags.load(std::memory_order_acquire) && !edits.Any(); }

  // The user-interface thread: takes what was posted.
  int32_t TakeRestart() { return restart_flags.exchange(0, std::memory_order_acq_rel); }
  template <class F>
  void TakeEdits(F&& f) { edits.Take(f); }
  // An edit taken and not delivered waits for the next delivery.
  void ReturnEdit(int idx) { edits.Set(idx); }
  // The audio thread: takes the parameters to report as output changes.
  template <class F>
  void TakeOutputs(F&& f) { outputs.Take(f); }

 private:
  std::atomic<int32_t> restart_flags{0};
  param_flags edits;
  param_flags outputs;
  reported_values reported;
};

// How deep this thread is inside one kind of call; the tag tells the kinds apart.
template <class Tag>
class thread_depth {
 public:
  thread_depth() { ++depth; }
  ~thread_depth() { --depth; }
  thread_depth(const thread_depth&) = delete;
  thread_depth& operator=(const thread_depth&) = delete;
  static bool Active() { return depth > 0; }
  static bool Outermost() { return depth == 1; }

 private:
  static inline thread_local int depth = 0;
};

// Marks a host call that hosts make under their own locks (setActive, setupProcessing,
// getState, setState): nothing reaches the host from inside one, on the thread that runs it.
using host_locked_call = thread_depth<struct host_locked_call_tag>;

// Marks a call the host makes into the controller from one of its own threads. At the end of
// the outermost one on a thread, the plug-in may hand the host what waits for it (when that
// thread may call the host at all).
using host_call_depth = thread_depth<struct host_call_tag>;

// Marks the plug-in's own user-interface work on this thread: a timer or an event of the editor
// view from the host's run loop. Only inside one may the plug-in call the host's component
// handler; every call the host makes into the plug-in may come under the host's own locks.
using plugin_ui_turn = thread_depth<struct plugin_ui_turn_tag>;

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
