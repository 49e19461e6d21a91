// The voice-run loops built for AVX2 and FMA (see engine/CMakeLists.txt); called only where
// the processor has both.
#include "voice_run_loops.h"

void voice_runs::run_avx2(run_lane* lanes, int count, int frames, double* out) {
  run_lanes(lanes, count, frames, out);
}
