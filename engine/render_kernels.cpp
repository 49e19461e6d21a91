/*
 * Chooses between the AVX2/FMA and portable render loops through an atomic flag. The flag is set
 * at static initialization from a processor check and an environment variable. Each
 * voice_runs::run call reads it. force_portable can reset it, but never selects the wide form
 * where the processor or environment rules it out.
 */
#include "render_kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "voice_runs.h"

namespace {

bool processor_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool portable_from_environment() {
  const char* v = std::getenv("VARNIX_PORTABLE_RENDER");
  // Any non-empty value other than "0" selects the portable form; an unset, empty or "0" value
  // leaves the choice to the processor.
  return v && *v && std::strcmp(v, "0") != 0;
}

std::atomic<bool> use_wide{processor_has_avx2() && !portable_from_environment()};

}  // namespace

namespace render_kernels {

bool wide() { return use_wide.load(std::memory_order_relaxed); }

void force_portable(bool portable) { use_wide.store(!portable && processor_has_avx2() && !portable_from_environment()); }

}  // namespace render_kernels

void voice_runs::run(run_lane* lanes, int count, int frames, double* out) {
  if (render_kernels::wide())
    run_avx2(lanes, count, frames, out);
  else
    run_portable(lanes, count, frames, out);
}
