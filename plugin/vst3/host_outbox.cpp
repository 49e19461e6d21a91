/*
 * Implements the outbox's lock-free pieces: per-parameter bit flags, 64 parameters to an atomic
 * word, and a ring of kDepth recent reports per parameter, each stamped with the steady clock.
 * Note writes a report into its parameter's next ring slot. Holds scans that ring newest first to
 * tell an echo from a host edit. Forget fills the ring with NaN, which equals no value under
 * same_host_value.
 */
#include "host_outbox.h"

#include <algorithm>
#include <cmath>
#include <limits>

// -1 means no parameter's host change is being applied until a host_value_scope sets one.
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
    // Only real parameters' bits are set: with 130 parameters the last word gets 130 - 128 = 2
    // bits, mask 3. The bits >= 64 case also avoids shifting by 64.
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
      values(new std::atomic<float>[static_cast<size_t>(n_params > 0 ? n_params : 1) * kDepth]),
      reported_at(new std::atomic<int64_t>[static_cast<size_t>(n_params > 0 ? n_params : 1) * kDepth]),
      next(new std::atomic<uint32_t>[n_params > 0 ? n_params : 1]) {
  for (int i = 0; i < n_params; ++i) {
    next[i] = 0;
    for (uint32_t k = 0; k < kDepth; ++k) reported_at[Slot(i, k)] = 0;
    Forget(i);
  }
}

int64_t reported_values::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void reported_values::Note(int idx, double value) {
  if (!Valid(idx)) return;
  // fetch_add gives concurrent writers distinct slots.
  const size_t slot = Slot(idx, next[idx].fetch_add(1, std::memory_order_acq_rel));
  reported_at[slot].store(Now(), std::memory_order_relaxed);
  values[slot].store(static_cast<float>(value), std::memory_order_release);
}

bool reported_values::Holds(int idx, double value) const {
  if (!Valid(idx) || !std::isfinite(value)) return false;
  const uint32_t n = next[idx].load(std::memory_order_acquire);
  const int64_t window = std::chrono::duration_cast<std::chrono::nanoseconds>(kEchoWindow).count();
  for (uint32_t age = 0; age < kDepth; ++age) {
    // n - 1 - age steps back from the newest report. uint32 wraparound stays consistent because
    // 2^32 is a multiple of kDepth.
    const size_t slot = Slot(idx, n - 1 - age);
    if (!same_host_value(value, values[slot].load(std::memory_order_acquire))) continue;
    // The newest report counts from when it was made (the plug-in's value can move away from it
    // without a new one: a restored state), an older one from when a newer one replaced it. A
    // slot still being written holds an older time, and this one then stands as the newest.
    int64_t since = reported_at[slot].load(std::memory_order_relaxed);
    if (age > 0) since = std::max(since, reported_at[Slot(idx, n - age)].load(std::memory_order_relaxed));
    if (Now() - since < window) return true;
  }
  return false;
}

void reported_values::Forget(int idx) {
  if (!Valid(idx)) return;
  for (uint32_t k = 0; k < kDepth; ++k) values[Slot(idx, k)].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_release);
}
