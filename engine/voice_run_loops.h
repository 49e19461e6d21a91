#pragma once
// The loops of a voice run, included by each build of them (portable, AVX2). Everything here
// has internal linkage, so no inline function compiled for one processor is shared with the
// other build.
#include <cstdint>

#include "voice_runs.h"

namespace {

constexpr int kChunk = 64;
constexpr int kLanes = voice_runs::kLanes;

// What the state pass leaves for the mix pass of one lane, per frame of a chunk.
struct lane_frames {
  double frac[kChunk];
  int32_t pos[kChunk + 1];  // taps from pos[i]; pos[i + 1] is the read position after frame i
  double mix[kChunk];               // harmonic crossfade weight (the note has 1 - mix)
  double gain[kChunk];              // level x fade
  bool any_mix;
};

inline double max_of(double a, double b) { return a < b ? b : a; }

// Steps all lanes through n frames in lockstep: the same operations, in the same order, as the
// frame-by-frame render, so positions, wheel mixes and levels come out bit for bit the same.
// MIX: some lane's wheel mix moves in this chunk; GAIN: some lane's level moves (fade-in or
// release). A lane whose value stands still is stepped all the same when another one moves.
template <bool MIX, bool GAIN>
inline void step_lanes(run_lane* lanes, int n, lane_frames* f) {
  double frac[kLanes], step[kLanes], hm[kLanes], target[kLanes], mstep[kLanes];
  double amp[kLanes], rf[kLanes], fade[kLanes], fstep[kLanes], level[kLanes];
  int32_t pos[kLanes], rdelay[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    const run_lane& v = lanes[l];
    frac[l] = v.frac, step[l] = v.step, hm[l] = v.harmonic_mix;
    target[l] = v.mod_target, mstep[l] = v.mod_step, amp[l] = v.amplitude, rf[l] = v.release_factor;
    fade[l] = v.fade, fstep[l] = v.fade_step, level[l] = v.level, pos[l] = v.pos, rdelay[l] = v.release_delay;
  }
  for (int i = 0; i < n; ++i) {
    for (int l = 0; l < kLanes; ++l) {
      lane_frames& o = f[l];
      if (MIX) {
        if (__builtin_fabs(hm[l] - target[l]) > kSmoothingTolerance) hm[l] += hm[l] < target[l] ? mstep[l] : -mstep[l];
        o.mix[i] = hm[l];
      }
      o.frac[i] = frac[l];
      o.pos[i] = pos[l];
      const double a = frac[l] + step[l];
      const int32_t adv = static_cast<int32_t>(a);
      pos[l] += adv;
      frac[l] = a - adv;
      if (GAIN) {
        if (fade[l] >= 1) {
          o.gain[i] = amp[l] * level[l];
        } else {
          o.gain[i] = amp[l] * fade[l] * level[l];
          fade[l] += fstep[l];
          if (fade[l] > 0.3) fade[l] += fstep[l];
        }
        if (rdelay[l] < 1)
          amp[l] *= rf[l];
        else
          --rdelay[l];
      }
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    run_lane& v = lanes[l];
    lane_frames& o = f[l];
    o.pos[n] = pos[l];
    v.frac = frac[l], v.pos = pos[l];
    if (MIX) {
      v.harmonic_mix = hm[l];
      v.harmonic_mix_inv = 1 - hm[l];
    } else {
      for (int i = 0; i < n; ++i) o.mix[i] = hm[l];
    }
    if (GAIN) {
      v.amplitude = amp[l], v.fade = fade[l], v.release_delay = rdelay[l];
    } else {
      // Full level, and either no release or one that has not started by the chunk's end.
      const double g = amp[l] * level[l];
      for (int i = 0; i < n; ++i) o.gain[i] = g;
      if (rdelay[l] >= 1) v.release_delay = rdelay[l] > n ? rdelay[l] - n : 0;
    }
  }
}

// Picks the stepping for a chunk: the wheel mixes and levels that stand still through it are
// not stepped frame by frame.
inline void step_chunk(run_lane* lanes, int n, lane_frames* f) {
  bool mix = false, gain = false;
  for (int l = 0; l < kLanes; ++l) {
    const run_lane& v = lanes[l];
    // The wheel mix is constant through the chunk unless it moves from its first frame.
    const bool moving = __builtin_fabs(v.harmonic_mix - v.mod_target) > kSmoothingTolerance;
    f[l].any_mix = v.harmonic_mix != 0 || moving;
    mix |= moving;
    gain |= !(v.fade >= 1) || (v.release_factor != 1 && v.release_delay < n);
  }
  if (mix)
    gain ? step_lanes<true, true>(lanes, n, f) : step_lanes<true, false>(lanes, n, f);
  else
    gain ? step_lanes<false, true>(lanes, n, f) : step_lanes<false, false>(lanes, n, f);
}

// Four-tap read of one stream at p with the frame's Catmull-Rom weights.
#define VOICE_RUN_TAPS(d) (c0 * (d)[p] + c1 * (d)[p + 1] + c2 * (d)[p + 2] + c3 * (d)[p + 3])

template <int NS, bool HARM, bool HREAD>
inline void mix_lane(const run_lane& v, const lane_frames& f, int n, double* __restrict out) {
  const float* __restrict d0 = v.data[0];
  const float* __restrict d1 = v.data[1];
  const float* __restrict d2 = v.data[2];
  const float* __restrict d3 = v.data[3];
  const float* __restrict hd = v.harmonic;
  const double w0 = v.weight[0], w1 = v.weight[1], w2 = v.weight[2], w3 = v.weight[3];
  for (int i = 0; i < n; ++i) {
    const double x = f.frac[i], x2 = x * x, x3 = x2 * x;
    const double c0 = x2 - x3 / 2 - x / 2;
    const double c1 = 1.5 * x3 - 2.5 * x2 + 1;
    const double c2 = 2 * x2 - 1.5 * x3 + x / 2;
    const double c3 = x3 / 2 - x2 / 2;
    const int32_t p = f.pos[i];
    double s = 0;
    if (NS > 0) s = w0 * VOICE_RUN_TAPS(d0);
    if (NS > 1) s += w1 * VOICE_RUN_TAPS(d1);
    if (NS > 2) s += w2 * VOICE_RUN_TAPS(d2);
    if (NS > 3) s += w3 * VOICE_RUN_TAPS(d3);
    if (HARM) {
      const double h = HREAD ? VOICE_RUN_TAPS(hd) : s;
      const double m = f.mix[i], mixed = m * h + (1 - m) * s;
      s = m != 0 ? mixed : s;
    }
    out[i] += s * f.gain[i];
  }
}
#undef VOICE_RUN_TAPS

template <int NS>
inline void mix_lane_streams(const run_lane& v, const lane_frames& f, int n, double* out) {
  if (!v.crossfade || !f.any_mix)
    mix_lane<NS, false, false>(v, f, n, out);
  else if (v.harmonic)
    mix_lane<NS, true, true>(v, f, n, out);
  else
    mix_lane<NS, true, false>(v, f, n, out);
}

inline void mix_lane_any(const run_lane& v, const lane_frames& f, int n, double* out) {
  switch (v.streams) {
    case 0: mix_lane_streams<0>(v, f, n, out); break;
    case 1: mix_lane_streams<1>(v, f, n, out); break;
    case 2: mix_lane_streams<2>(v, f, n, out); break;
    case 3: mix_lane_streams<3>(v, f, n, out); break;
    default: mix_lane_streams<4>(v, f, n, out); break;
  }
}

// The magnitude of a sample as an integer that orders like it, so the largest of many is an
// integer maximum the compiler vectorises. A NaN, which the maxima of the frame-by-frame render
// pass over, counts as 0.
inline int32_t magnitude_bits(float v) {
  int32_t b;
  __builtin_memcpy(&b, &v, sizeof b);
  b &= 0x7fffffff;
  return b > 0x7f800000 ? 0 : b;
}

// Peaks of the first record at the read positions after each frame, in windows of 1000 frames.
inline void track_peaks(run_lane& v, const lane_frames& f, int n) {
  if (!v.peak_data) {
    v.peak_count += n;
    return;
  }
  const float* __restrict r = v.peak_data;
  for (int i = 0; i < n;) {
    int m = 1000 - v.peak_count;
    if (m < 1) m = 1;
    if (m > n - i) m = n - i;
    int32_t top_bits = 0;
    for (int k = 1; k <= m; ++k) {
      const int32_t b = magnitude_bits(r[f.pos[i + k]]);
      top_bits = top_bits < b ? b : top_bits;
    }
    float top_float;
    __builtin_memcpy(&top_float, &top_bits, sizeof top_float);
    const double top = top_float;
    v.peak_window = max_of(v.peak_window, top);
    v.peak_all = max_of(v.peak_all, top);
    v.peak_count += m;
    if (v.peak_count > 999) {
      v.peak_recent = v.peak_window;
      v.peak_count = 0;
      v.peak_window = 0;
    }
    i += m;
  }
}

inline void run_lanes(run_lane* lanes, int count, int frames, double* out) {
  run_lane pad[kLanes];
  run_lane* all = lanes;
  if (count < kLanes) {
    for (int l = 0; l < count; ++l) pad[l] = lanes[l];
    all = pad;
  }
  lane_frames f[kLanes];
  for (int done = 0; done < frames; done += kChunk) {
    const int n = frames - done < kChunk ? frames - done : kChunk;
    step_chunk(all, n, f);
    for (int l = 0; l < count; ++l) {
      mix_lane_any(all[l], f[l], n, out + done);
      track_peaks(all[l], f[l], n);
    }
  }
  if (all != lanes)
    for (int l = 0; l < count; ++l) lanes[l] = pad[l];
}

}  // namespace
