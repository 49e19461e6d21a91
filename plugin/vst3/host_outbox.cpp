#include "host_outbox.h"

thread_local int host_locked_call::depth = 0;
thread_local int plugin_ui_turn::depth = 0;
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
