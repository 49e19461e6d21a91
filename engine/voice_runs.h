#pragma once
// Voices that play steadily through a stretch of a block run together, a few at a time: a
// state pass steps their read positions, wheel mixes and levels frame by frame in lockstep (so
// the voices' chains of dependent additions overlap), then a mix pass per voice reads its
// record streams and adds into the block. The sums are those of the frame-by-frame render,
// regrouped; the stepped state is the same, bit for bit.
#include <cstdint>

// A smoothed value of the render (pickup mix, volume, wheel mix, the held output) has reached
// its target once it is this close; until then it moves by its step each frame.
constexpr double kSmoothingTolerance = 0.00001;

// One voice in a run. The render fills it from the voice and its plan, and copies the stepped
// state back afterwards.
struct run_lane {
  // Stepped per frame.
  double frac = 0;
  int32_t pos = 0;
  double harmonic_mix = 0, harmonic_mix_inv = 1;  // the second is always 1 - the first
  double amplitude = 0;
  int32_t release_delay = 0;
  double fade = 1;
  // Fixed for the run.
  double step = 0;
  double mod_target = 0, mod_step = 0;
  double release_factor = 1;
  double fade_step = 0;
  double level = 0;  // volume / 100 x velocity gain
  // Main record streams with their crossfade weights (stroke, pickup, damping), each read once.
  int streams = 0;
  const float* data[4] = {};
  double weight[4] = {};
  // Harmonic crossfade of an open voice; the harmonic record itself only while it lasts.
  bool crossfade = false;
  const float* harmonic = nullptr;
  // The first record, for the peaks; null when the run lies beyond it.
  const float* peak_data = nullptr;
  double peak_window = 0, peak_all = 0, peak_recent = 0;
  int32_t peak_count = 0;
};

namespace voice_runs {

constexpr int kLanes = 4;

// Runs lanes[0..count) (count 1..kLanes) through frames frames, adding each frame's output of
// every lane into out[0..frames). Each lane's reads stay inside its records for those frames.
// No allocation, no waiting.
void run(run_lane* lanes, int count, int frames, double* out);

// The two builds of the same loops.
void run_portable(run_lane* lanes, int count, int frames, double* out);
void run_avx2(run_lane* lanes, int count, int frames, double* out);

}  // namespace voice_runs
