#include "host_outbox.h"

#include <cmath>
#include <limits>

thread_local int host_locked_call::depth = 0;
thread_local int plugin_ui_turn::depth = 0;
thread_local int host_call_depth::depth = 0;
thread_local int host_value_scope::current = -1;

param_flags::param_flags(int n)
    : n_params(n > 0 ? n : 0), words((n_params + 63) / 64), flags(new std::atomic<uint64_t>[words > 0 ? words : 1]) {
  for (int w = 0; w < words; ++w) flags[w] = 0;
}

void param_flags::Change(int idx, bool set) {
  if (idx < 0 || idx >= n_params) return;
  const uint64_t bit = uint64_t{1} << (idx % 64);
  if (set)
    flags[idx / 64].fetch_or(bit, std::memory_order_acq_rel);
  else
    flags[idx / 64].fetch_and(~bit, std::memory_order_acq_rel);
}

void param_flags::SetAll() {
  for (int w = 0; w < words; ++w) {
    const int bits = n_params - 64 * w;
    flags[w].fetch_or(bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1, std::memory_order_acq_rel);
  }
}

bool param_flags::Any() const {
  for (int w = 0; w < words; ++w)
    if (flags[w].load(std::memory_order_acquire)) return true;
  return false;
}

reported_values::reported_values(int n)
    : n_params(n > 0 ? n : 0),
      slots(new std::atomic<float>[static_cast<size_t>(n_params > 0 ? n_params : 1) * kDepth]),
      next(new std::atomic<uint32_t>[n_params > 0 ? n_params : 1]) {
  for (int i = 0; i < n_params; ++i) {
    next[i] = 0;
    Forget(i);
  }
}

void reported_values::Note(int idx, double value) {
  if (!Valid(idx)) return;
  const uint32_t slot = next[idx].fetch_add(1, std::memory_order_relaxed) % kDepth;
  slots[static_cast<size_t>(idx) * kDepth + slot].store(static_cast<float>(value), std::memory_order_release);
}

bool reported_values::Holds(int idx, double value) const {
  if (!Valid(idx) || !std::isfinite(value)) return false;
  for (int k = 0; k < kDepth; ++k)
    if (same_host_value(value, slots[static_cast<size_t>(idx) * kDepth + k].load(std::memory_order_acquire))) return true;
  return false;
}

void reported_values::Forget(int idx) {
  if (!Valid(idx)) return;
  for (int k = 0; k < kDepth; ++k)
    slots[static_cast<size_t>(idx) * kDepth + k].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_release);
}

uint64_t process_threads::ThisThread() {
  static std::atomic<uint64_t> last{0};
  thread_local const uint64_t id = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

void process_threads::Note() {
  const uint64_t me = ThisThread();
  for (auto& slot : ids) {
    uint64_t seen = slot.load(std::memory_order_acquire);
    if (seen == me) return;
    if (seen == 0 && slot.compare_exchange_strong(seen, me, std::memory_order_acq_rel)) return;
  }
  overflow.store(true, std::memory_order_release);
}

bool process_threads::HasRun() const {
  if (overflow.load(std::memory_order_acquire)) return true;
  const uint64_t me = ThisThread();
  for (const auto& slot : ids)
    if (slot.load(std::memory_order_acquire) == me) return true;
  return false;
}
