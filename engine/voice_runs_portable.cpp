// The voice-run loops for any processor.
#include "voice_run_loops.h"

void voice_runs::run_portable(run_lane* lanes, int count, int frames, double* out) {
  run_lanes(lanes, count, frames, out);
}
