#include "host_outbox.h"

thread_local int host_locked_call::depth = 0;
thread_local int host_value_scope::current = -1;

host_outbox::host_outbox(int n)
    : n_params(n > 0 ? n : 0), words((n_params + 63) / 64), edit_bits(new std::atomic<uint64_t>[words > 0 ? words : 1]) {
  for (int w = 0; w < words; ++w) edit_bits[w] = 0;
}

void host_outbox::PostEdit(int idx) {
  if (idx < 0 || idx >= n_params) return;
  edit_bits[idx / 64].fetch_or(uint64_t{1} << (idx % 64), std::memory_order_acq_rel);
}

bool host_outbox::Empty() const {
  if (restart_flags.load(std::memory_order_acquire)) return false;
  for (int w = 0; w < words; ++w)
    if (edit_bits[w].load(std::memory_order_acquire)) return false;
  return true;
}
