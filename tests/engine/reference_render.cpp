/*
 * Renders a block of engine output frame by frame from the engine's voices. reference_render_block
 * first drains due note messages from the shared MIDI queue under the worker lock, then builds a
 * plan for each live voice (which sample records to read, their weights, the playback step) and
 * copies the engine's smoothing state into a local struct. voice_frame interpolates and mixes each
 * voice and advances its positions and envelope. Afterwards the smoothing state is written back,
 * finished voices are removed by moving the last one into their slot, and key and light state is
 * refreshed.
 */
#include "reference_render.h"

#include <algorithm>
#include <cmath>

#include "pitch_tables.h"

namespace {

// A sample record with its mix weight; voice_frame skips entries whose weight is zero.
struct weighted {
  const float* data = nullptr;
  double weight = 0;
};

struct plan {
  bool readable = false;
  bool muted = false;
  int L = 0;
  weighted y[2], x[2];
  const float* m1 = nullptr;
  const float* m2 = nullptr;
  int m1_count = 0, m2_count = 0;
  bool two_damping = false;
  const float* h = nullptr;
  int h_count = 0;
  const float* r0 = nullptr;
  int r0_count = 0;
  double step = 0;
  double end_release_factor = 0;
  double mod_target = 0;
};

struct smoothing {
  double pickup_current, pickup_inv, pickup_target, pickup_step;
  double volume_current, volume_target, volume_step;
  double mod_step, fade_step;
};

// A missing record and an empty array both come back as null, so callers handle them the same way.
const sample_array* acquire(const sample_record* r) {
  const sample_array* a = r ? r->data.Acquire() : nullptr;
  return a && a->count > 0 ? a : nullptr;
}

// Moves one fixed step per call toward the target and does nothing once within 0.00001 of it.
void smooth_towards(double& value, double target, double step) {
  if (std::fabs(value - target) > 0.00001) value += value < target ? step : -step;
}

// For example, 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// Four-tap weighted sum of the samples at the voice's four consecutive positions.
double taps(const float* r, const int32_t* pos, double c0, double c1, double c2, double c3) {
  return c0 * r[pos[0]] + c1 * r[pos[1]] + c2 * r[pos[2]] + c3 * r[pos[3]];
}

void plan_voice(const vandril& e, const engine_voice& v, plan& p) {
  p = plan();
  const note_slot* slot = v.slot;
  const sample_array* r0 = slot ? acquire(slot->records[0]) : nullptr;
  if (r0) {
    p.r0 = r0->samples();
    p.r0_count = r0->count;
    const double w = v.stroke;
    p.muted = v.muted != 0;
    if (!p.muted) {
      p.readable = true;
      const sample_array* r1 = acquire(slot->records[1]);
      const sample_array* r6 = acquire(slot->records[6]);
      const sample_array* r7 = acquire(slot->records[7]);
      int L = r0->count;
      if (r6) L = std::min(L, r6->count);
      if (r1) L = std::min(L, r1->count);
      if (r7) L = std::min(L, r7->count);
      // Records longer than 300 frames lose 200 at the end: a shortest length of 1000 reads up to
      // 800, while 300 stays 300.
      p.L = L > 300 ? L - 200 : L;
      const float* a0 = r0->samples();
      const float* b0 = r6 ? r6->samples() : a0;
      // Without record 1, record 0 (and record 6 or its fallback) play at full weight; otherwise
      // stroke w blends them, so w 0.25 gives 0.75 of record 0 and 0.25 of record 1.
      if (!r1) {
        p.y[0] = {a0, 1.0};
        p.x[0] = {b0, 1.0};
      } else {
        const float* a1 = r1->samples();
        const float* b1 = r7 ? r7->samples() : a1;
        p.y[0] = {a0, 1 - w};
        p.y[1] = {a1, w};
        p.x[0] = {b0, 1 - w};
        p.x[1] = {b1, w};
      }
      if (const sample_array* r18 = acquire(slot->records[18])) {
        p.h = r18->samples();
        p.h_count = r18->count;
      }
    } else if (const sample_array* r2 = acquire(slot->records[2])) {
      p.readable = true;
      const sample_array* r4 = acquire(slot->records[4]);
      p.two_damping = !v.immediate_release && r4;
      p.m1 = r2->samples();
      p.m1_count = r2->count;
      int L = r2->count;
      if (p.two_damping) {
        p.m2 = r4->samples();
        p.m2_count = r4->count;
        L = std::max(L, r4->count);
      }
      p.L = L > 300 ? L - 200 : L;
    }
  }

  // A voice whose age is at most note_counter minus mod_last_notes gets no modulation: with
  // counter 10 and a count of 2, ages up to 8 get 0. At a count of 5 or more every voice follows
  // the wheel.
  if (e.mod_last_notes < 5 && v.age <= e.note_counter - e.mod_last_notes)
    p.mod_target = 0;
  else
    p.mod_target = std::clamp(e.mod_wheel, e.mod_min, std::max(e.mod_min, e.mod_max));

  // Detune moves the effective rate: at 48000 Hz with D +10, R = 48000 - (48000/35.6)*0.2 ≈
  // 47730.3. Dividing the step by the smaller ratio raises the pitch.
  const double D = v.detune_cents + e.fine_tune;
  double R = e.sample_rate;
  if (D > 0.01)
    R = e.sample_rate - (e.sample_rate / 35.6) * D / 50;
  else if (D < -0.01)
    R = e.sample_rate - (e.sample_rate / 33.6) * D / 50;
  const double ratio = R / e.recording_rate;

  // When bender_behaviour is 0 and the interval is at least 2, q snaps to whole steps: offset 2.4
  // at I 12 rounds to 2, giving 2*(0.5/12)+0.5 ≈ 0.5833.
  int I = std::clamp(static_cast<int>(e.bend_interval), 1, 12);
  if (e.bend_offset < 0 && e.bender_behaviour != 0 && e.octave_down_bend) I = 12;
  double q = e.pitch_bend;
  if (e.bend_last_notes < 5 && v.age <= e.note_counter - e.bend_last_notes)
    q = 0.5;
  else if (I >= 2 && e.bender_behaviour == 0)
    q = round_half_away(e.bend_offset) * (0.5 / I) + 0.5;
  const pitch_tables& pt = pitch_tables::get();
  const double d = std::clamp(q - 0.5, -0.5, 0.5);
  double E = 0, F;
  // Extrapolated notes below 40 (floored at 16) or above 88 (capped at 112) add a table offset E
  // and take their bend factor from the low or high rows; notes in range use only the up or down
  // factor for the interval.
  if (e.play_extrapolated && v.note < 40) {
    const int n = std::max(v.note, 16);
    E = -pt.down[39 - n];
    F = d >= 0 ? pt.low[I][39 - n] : pt.low[I][39 - n + I];
  } else if (e.play_extrapolated && v.note > 88) {
    const int n = std::min(v.note, 112);
    E = pt.up[n - 89];
    F = d >= 0 ? pt.high[I][n - 89 + 12] : pt.high[I][n - 89 + 12 - I];
  } else {
    F = d >= 0 ? pt.up[I - 1] : pt.down[I - 1];
  }
  // With E 0, d 0 and a ratio of 1, the step is 1, one recorded frame per output frame.
  p.step = (1 + E + 2 * d * F) / ratio;
  p.end_release_factor = release_factor_for(v.note, 2 - 2 * e.release_shape / 100, e.sample_period);
}

double voice_frame(engine_voice& v, const plan& p, smoothing& m) {
  double s = 0;
  const int L = p.L;
  // Catmull-Rom weights; at frac 0, c1 is 1 and the others are 0, so the output is the sample at
  // pos[1].
  const double x = v.frac, x2 = x * x, x3 = x2 * x;
  const double c0 = x2 - x3 / 2 - x / 2;
  const double c1 = 1.5 * x3 - 2.5 * x2 + 1;
  const double c2 = 2 * x2 - 1.5 * x3 + x / 2;
  const double c3 = x3 / 2 - x2 / 2;

  if (p.readable) {
    // When the last tap reaches L, pos[0] is parked at L so the advance below stops, the release
    // starts at once with the end factor, and the voice is marked inactive while its amplitude
    // decays.
    if (v.pos[3] >= L) {
      v.pos[0] = L;
      v.release_delay = 0;
      v.release_factor = p.end_release_factor;
      v.active = false;
    } else {
      // The smoothing state m is shared by every voice, so each readable voice moves the pickup
      // mix one more step within the same frame.
      if (std::fabs(m.pickup_current - m.pickup_target) > 0.00001) {
        smooth_towards(m.pickup_current, m.pickup_target, m.pickup_step);
        m.pickup_inv = 1 - m.pickup_current;
      }
      if (v.pos[0] >= 0 && v.pos[0] < L) {
        if (!p.muted) {
          double sx = 0, sy = 0;
          // x records are weighted by pickup_inv and y records by pickup_current; a side with zero
          // weight is not read at all.
          if (m.pickup_inv != 0)
            for (const weighted& r : p.x)
              if (r.weight != 0) sx += r.weight * taps(r.data, v.pos, c0, c1, c2, c3);
          if (m.pickup_current != 0)
            for (const weighted& r : p.y)
              if (r.weight != 0) sy += r.weight * taps(r.data, v.pos, c0, c1, c2, c3);
          s = sx * m.pickup_inv + sy * m.pickup_current;
        } else {
          double y;
          if (p.two_damping) {
            const double m1 = v.pos[3] < p.m1_count ? taps(p.m1, v.pos, c0, c1, c2, c3) : 0.0;
            const double m2 = v.pos[3] < p.m2_count ? taps(p.m2, v.pos, c0, c1, c2, c3) : 0.0;
            // The two damping records are crossfaded by the voice's damp weight, then scaled by
            // 1.4.
            y = (m2 * v.damp_weight_inv + m1 * v.damp_weight) * 1.4;
          } else {
            y = taps(p.m1, v.pos, c0, c1, c2, c3);
          }
          s = y * m.pickup_inv + y * m.pickup_current;
        }
      }
    }
  }

  if (std::fabs(v.harmonic_mix - p.mod_target) > 0.00001) {
    smooth_towards(v.harmonic_mix, p.mod_target, m.mod_step);
    v.harmonic_mix_inv = 1 - v.harmonic_mix;
  }

  if (v.pos[0] < L) {
    // If the harmonic record is absent or out of range, h equals s and the mix leaves the sample
    // unchanged.
    if (!p.muted && v.slot && v.harmonic_mix != 0) {
      double h = s;
      if (p.h && v.hpos[3] < static_cast<float>(p.h_count) && v.hpos[0] >= 0) {
        const int32_t hp[4] = {static_cast<int32_t>(v.hpos[0]), static_cast<int32_t>(v.hpos[1]),
                               static_cast<int32_t>(v.hpos[2]), static_cast<int32_t>(v.hpos[3])};
        h = taps(p.h, hp, c0, c1, c2, c3);
      }
      s = v.harmonic_mix * h + v.harmonic_mix_inv * s;
    }
    // The integer part of frac moves both position sets: frac 0.7 plus step 1.05 gives 1.75, an
    // advance of 1 and a new frac of 0.75.
    v.frac += p.step;
    const int adv = static_cast<int>(v.frac);
    v.pos[0] += adv;
    v.pos[1] = v.pos[0] + 1;
    v.pos[2] = v.pos[0] + 2;
    v.pos[3] = v.pos[0] + 3;
    v.hpos[0] += static_cast<float>(adv);
    v.hpos[1] = v.hpos[0] + 1;
    v.hpos[2] = v.hpos[0] + 2;
    v.hpos[3] = v.hpos[0] + 3;
    v.frac -= adv;
  }

  smooth_towards(m.volume_current, m.volume_target, m.volume_step);

  double out;
  const double o = v.amplitude * s * (m.volume_current * 0.01);
  // Below 1, fade scales the output and rises by fade_step each frame, by twice that once past
  // 0.3.
  if (v.fade >= 1) {
    out = o * v.velocity_gain;
  } else {
    out = o * v.fade * v.velocity_gain;
    v.fade += m.fade_step;
    if (v.fade > 0.3) v.fade += m.fade_step;
  }

  // release_delay counts frames before the amplitude starts shrinking by release_factor;
  // tail_count counts down only after release_factor leaves 1.
  if (v.release_delay < 1)
    v.amplitude *= v.release_factor;
  else
    --v.release_delay;
  if (v.release_factor != 1 && v.tail_count > 0) --v.tail_count;

  // Peaks of record 0 at the playing position: peak_window holds the maximum over 1000 frames
  // before it moves to peak_recent, and peak_all keeps the overall maximum.
  ++v.peak_count;
  if (p.r0 && v.pos[0] >= 0 && v.pos[0] < p.r0_count) {
    const double a = std::fabs(p.r0[v.pos[0]]);
    v.peak_window = std::max(v.peak_window, a);
    if (v.peak_count > 999) {
      v.peak_recent = v.peak_window;
      v.peak_count = 0;
      v.peak_window = 0;
    }
    v.peak_all = std::max(v.peak_all, a);
  }
  return out;
}

}  // namespace

void reference_render_block(vandril& e, double** outputs, int frames) {
  // Negative frame counts are treated as 0, so MIDI is still drained and flushed.
  if (frames < 0) frames = 0;
  e.block_peak = 0;
  const bool out0 = outputs && outputs[0] && e.IsOutChannelConnected(0);
  const bool out1 = out0 && outputs[1] && e.IsOutChannelConnected(1);

  // Messages are taken one at a time under the lock, and the lock is released before
  // ProcessNoteMsg; only note on and off are acted on, others are dropped.
  for (;;) {
    IMidiMsg msg;
    {
      critical_section_guard g(e.worker.lock);
      if (!e.midi_queue || !e.midi_queue->TakeDue(frames, msg)) break;
    }
    const int type = msg.mStatus >> 4;
    if (type == 8 || type == 9) e.ProcessNoteMsg(&msg, false);
  }
  {
    critical_section_guard g(e.worker.lock);
    if (e.midi_queue && !e.midi_queue->Empty()) e.midi_queue->Flush(frames);
  }
  if (!out0) return;

  const int live = std::min<int>(e.voices_in_use, vandril::kVoices);
  // Plans are built once per block, so changes to bend, mod wheel, detune or rate take effect from
  // the next block.
  static plan plans[vandril::kVoices];
  for (int j = 0; j < live; ++j) plan_voice(e, e.voices[j], plans[j]);
  smoothing m{e.pickup_mix_current, e.pickup_mix_inv, e.pickup_mix_target, e.pickup_step, e.volume_current,
              e.volume_target,      100 * e.volume_step, e.mod_step,      e.fade_step};

  double* left = outputs[0];
  double* right = out1 ? outputs[1] : nullptr;
  for (int i = 0; i < frames; ++i) {
    double mix = 0;
    for (int j = 0; j < live; ++j) {
      engine_voice& v = e.voices[j];
      // A voice still in its start delay adds nothing and does not advance; its release delay
      // counts down alongside.
      if (v.start_delay > 0) {
        --v.start_delay;
        if (v.release_delay != 0) --v.release_delay;
        continue;
      }
      mix += voice_frame(v, plans[j], m);
    }
    if (e.ui_animations) e.block_peak = std::max(e.block_peak, std::fabs(mix));
    // When the mix drops to exactly 0, the output steps back toward 0 by 0.000005 per frame
    // instead of jumping: a hold of 0.001 takes 200 frames.
    if (mix != 0 || std::fabs(e.output_hold) <= 0.00001) {
      e.output_hold = mix;
    } else {
      e.output_hold += e.output_hold > 0 ? -0.000005 : 0.000005;
      mix = e.output_hold;
    }
    left[i] = mix;
    if (right) right[i] = mix;
  }
  e.pickup_mix_current = m.pickup_current;
  e.pickup_mix_inv = m.pickup_inv;
  e.volume_current = m.volume_current;
  // Stroke mix state follows the readable voice with the highest index.
  for (int j = live - 1; j >= 0; --j)
    if (plans[j].readable) {
      e.stroke_mix_target = e.stroke_mix_current = e.voices[j].stroke;
      e.stroke_mix_inv = 1 - e.voices[j].stroke;
      break;
    }

  // A voice is removed only when its delays have run out, its amplitude is below 0.0001 and its
  // tail count is spent; the voice moved into its slot is checked on a later block.
  int mixed = live;
  for (int j = 0; j < mixed; ++j) {
    engine_voice& v = e.voices[j];
    if (v.start_delay < 1 && v.release_delay < 1 && v.amplitude < 0.0001 && v.tail_count < 1) {
      --e.voices_in_use;
      e.voices[j] = e.voices[e.voices_in_use];
      e.voices[e.voices_in_use].active = false;
      mixed = std::min<int>(mixed, e.voices_in_use);
    }
  }

  // keys_cleared makes this clear-up run once each time the voices run out.
  if (e.voices_in_use == 0 && !e.keys_cleared) {
    e.keys_cleared = true;
    e.held_keys = 0;
    std::fill(std::begin(e.key_down), std::end(e.key_down), false);
    if (e.instance)
      for (note_slot& slot : e.instance->note_slots) slot.dot_shown = false;
  }
  if (e.ui_animations) {
    e.worker.target_level = e.block_peak;
    std::fill(std::begin(e.velocity_lights), std::end(e.velocity_lights), false);
    // raw_velocity*9/127 picks one of ten lights: velocity 100 lights light 7.
    for (int j = 0; j < e.voices_in_use && j < vandril::kVoices; ++j)
      e.velocity_lights[std::clamp((e.voices[j].raw_velocity * 9) / 127, 0, 9)] = true;
  }
}
