// The audio render: due notes, then every live voice frame by frame into one mono mix.
//
// What stays fixed within a block (a voice's recordings, its playback step, its mod-wheel
// target) is worked out once per block into a plan; the frame loop then only reads taps,
// smooths and mixes. The sums are the crossfades of stroke, pickup, damping and harmonic
// records, regrouped so a record whose weight is zero is not read at all. While nothing
// engine-wide moves, voices that play steadily go through the block in runs (voice_runs.h).
#include <algorithm>
#include <cmath>

#include "pitch_tables.h"
#include "vandril.h"
#include "voice_plan.h"
#include "voice_runs.h"

namespace {

// The record's array for this block, or null when the record is absent or not loaded. Read once
// per record and block inside the render's reading window, so the array stays alive and its
// length matches it until the window closes, whatever another instance's thread loads or frees.
inline const sample_array* acquire(const sample_record* r) {
  const sample_array* a = r ? r->data.Acquire() : nullptr;
  return a && a->count > 0 ? a : nullptr;
}

// Moves value one step towards target when it is further away than the smoothing tolerance.
inline void smooth_towards(double& value, double target, double step) {
  if (std::fabs(value - target) > kSmoothingTolerance) value += value < target ? step : -step;
}

inline int round_half_away(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

inline double taps(const float* r, const int32_t* pos, double c0, double c1, double c2, double c3) {
  // Dozens of voices each stream several records: more streams than the hardware prefetcher
  // follows, so ask for the line the voice reaches a few frames from now.
  __builtin_prefetch(r + pos[3] + 48);
  return c0 * r[pos[0]] + c1 * r[pos[1]] + c2 * r[pos[2]] + c3 * r[pos[3]];
}

}  // namespace

void vandril::PlanVoice(const engine_voice& v, voice_plan& p) {
  p = voice_plan();
  const note_slot* slot = v.slot;
  const sample_array* r0 = slot ? acquire(slot->records[kPickupADown]) : nullptr;
  if (r0) {
    p.r0 = r0->samples();
    p.r0_count = r0->count;
    const double w = v.stroke;
    p.muted = v.muted != 0;
    if (!p.muted) {
      p.readable = true;
      const sample_array* r1 = acquire(slot->records[kPickupAUp]);
      const sample_array* r6 = acquire(slot->records[kPickupBDown]);
      const sample_array* r7 = acquire(slot->records[kPickupBUp]);
      int L = r0->count;
      if (r6) L = std::min(L, r6->count);
      if (r1) L = std::min(L, r1->count);
      if (r7) L = std::min(L, r7->count);
      p.L = L > 300 ? L - 200 : L;
      // A second pickup that is not loaded plays as the first, so no absent array is read.
      const float* a0 = r0->samples();
      const float* b0 = r6 ? r6->samples() : a0;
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
      if (const sample_array* r18 = acquire(slot->records[kHarmonicRecord])) {
        p.h = r18->samples();
        p.h_count = r18->count;
      }
    } else if (const sample_array* r2 = acquire(slot->records[kDampingFirst])) {
      p.readable = true;
      const sample_array* r4 = acquire(slot->records[kDampingSecond]);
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

  // Mod wheel: only the newest notes follow it.
  if (mod_last_notes < 5 && v.age <= note_counter - mod_last_notes)
    p.mod_target = 0;
  else
    p.mod_target = std::clamp(mod_wheel, mod_min, std::max(mod_min, mod_max));

  // Playback rate: detune and fine tune against the recording rate.
  const double D = v.detune_cents + fine_tune;
  double R = sample_rate;
  if (D > 0.01)
    R = sample_rate - (sample_rate / 35.6) * D / 50;
  else if (D < -0.01)
    R = sample_rate - (sample_rate / 33.6) * D / 50;
  const double ratio = R / recording_rate;

  // Bend, and the shift of an extrapolated note.
  int I = std::clamp(static_cast<int>(bend_interval), 1, 12);
  if (bend_offset < 0 && bender_behaviour != 0 && octave_down_bend) I = 12;
  double q = pitch_bend;
  if (bend_last_notes < 5 && v.age <= note_counter - bend_last_notes)
    q = 0.5;
  else if (I >= 2 && bender_behaviour == 0)
    q = round_half_away(bend_offset) * (0.5 / I) + 0.5;
  const pitch_tables& pt = pitch_tables::get();
  const double d = std::clamp(q - 0.5, -0.5, 0.5);
  double E = 0, F;
  if (play_extrapolated && v.note < 40) {
    const int n = std::max(v.note, 16);
    E = -pt.down[39 - n];
    F = d >= 0 ? pt.low[I][39 - n] : pt.low[I][39 - n + I];
  } else if (play_extrapolated && v.note > 88) {
    const int n = std::min(v.note, 112);
    E = pt.up[n - 89];
    F = d >= 0 ? pt.high[I][n - 89 + 12] : pt.high[I][n - 89 + 12 - I];
  } else {
    F = d >= 0 ? pt.up[I - 1] : pt.down[I - 1];
  }
  p.step = (1 + E + 2 * d * F) / ratio;
  p.end_release_factor = release_factor_for(v.note, 2 - 2 * release_shape / 100, sample_period);
}

__attribute__((always_inline)) inline double vandril::VoiceFrame(engine_voice& v, const voice_plan& p,
                                                                  block_smoothing& m) {
  double s = 0;
  const int L = p.L;

  // Catmull-Rom weights; the point lies between taps 1 and 2.
  const double x = v.frac, x2 = x * x, x3 = x2 * x;
  const double c0 = x2 - x3 / 2 - x / 2;
  const double c1 = 1.5 * x3 - 2.5 * x2 + 1;
  const double c2 = 2 * x2 - 1.5 * x3 + x / 2;
  const double c3 = x3 / 2 - x2 / 2;

  if (p.readable) {
    if (v.pos[3] >= L) {
      // The recording has ended.
      v.pos[0] = L;
      v.release_delay = 0;
      v.release_factor = p.end_release_factor;
      v.active = false;
    } else {
      if (std::fabs(m.pickup_current - m.pickup_target) > kSmoothingTolerance) {
        smooth_towards(m.pickup_current, m.pickup_target, m.pickup_step);
        m.pickup_inv = 1 - m.pickup_current;
      }
      if (v.pos[0] >= 0 && v.pos[0] < L) {
        if (!p.muted) {
          double sx = 0, sy = 0;
          if (m.pickup_inv != 0)
            for (const weighted_record& r : p.x)
              if (r.weight != 0) sx += r.weight * taps(r.data, v.pos, c0, c1, c2, c3);
          if (m.pickup_current != 0)
            for (const weighted_record& r : p.y)
              if (r.weight != 0) sy += r.weight * taps(r.data, v.pos, c0, c1, c2, c3);
          s = sx * m.pickup_inv + sy * m.pickup_current;
        } else {
          double y;
          if (p.two_damping) {
            const double m1 = v.pos[3] < p.m1_count ? taps(p.m1, v.pos, c0, c1, c2, c3) : 0.0;
            const double m2 = v.pos[3] < p.m2_count ? taps(p.m2, v.pos, c0, c1, c2, c3) : 0.0;
            y = (m2 * v.damp_weight_inv + m1 * v.damp_weight) * 1.4;
          } else {
            y = taps(p.m1, v.pos, c0, c1, c2, c3);
          }
          // Both pickups play the same damping taps.
          s = y * m.pickup_inv + y * m.pickup_current;
        }
      }
    }
  }

  if (std::fabs(v.harmonic_mix - p.mod_target) > kSmoothingTolerance) {
    smooth_towards(v.harmonic_mix, p.mod_target, m.mod_step);
    v.harmonic_mix_inv = 1 - v.harmonic_mix;
  }

  if (v.pos[0] < L) {
    if (!p.muted && v.slot && v.harmonic_mix != 0) {
      double h = s;
      if (p.h && v.hpos[3] < static_cast<float>(p.h_count) && v.hpos[0] >= 0) {
        const int32_t hp[4] = {static_cast<int32_t>(v.hpos[0]), static_cast<int32_t>(v.hpos[1]),
                               static_cast<int32_t>(v.hpos[2]), static_cast<int32_t>(v.hpos[3])};
        h = taps(p.h, hp, c0, c1, c2, c3);
      }
      s = v.harmonic_mix * h + v.harmonic_mix_inv * s;
    }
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
  if (v.fade >= 1) {
    out = o * v.velocity_gain;
  } else {
    out = o * v.fade * v.velocity_gain;
    v.fade += m.fade_step;
    if (v.fade > 0.3) v.fade += m.fade_step;
  }

  if (v.release_delay < 1)
    v.amplitude *= v.release_factor;
  else
    --v.release_delay;
  if (v.release_factor != 1 && v.tail_count > 0) --v.tail_count;

  ++v.peak_count;
  if (p.r0 && v.pos[0] >= 0 && v.pos[0] < p.r0_count) {
    __builtin_prefetch(p.r0 + v.pos[0] + 48);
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

namespace {

// Largest read position plus one that stays exact as a float (the harmonic taps are floats).
constexpr double kExactFloatPositions = 16777216.0;

// Adds a stream to a lane, or its weight to the same stream already there.
void add_stream(run_lane& lane, const float* data, double weight) {
  for (int k = 0; k < lane.streams; ++k)
    if (lane.data[k] == data) {
      lane.weight[k] += weight;
      return;
    }
  lane.data[lane.streams] = data;
  lane.weight[lane.streams++] = weight;
}

// Whether a record of count samples lasts through the run (1), is over before it (0), or ends
// inside it (-1). first is the first position the run tests against it, reach beyond its last.
int lasts(int first, double reach, int count) {
  if (reach < count) return 1;
  return first >= count ? 0 : -1;
}

}  // namespace

bool vandril::PlanRun(const engine_voice& v, const voice_plan& p, const block_smoothing& m, int frames,
                      run_lane& lane) {
  if (!p.readable || frames <= 0) return false;
  if (!(p.step > 0 && p.step < 65536) || !(v.frac >= 0 && v.frac < 1)) return false;
  const int32_t pos = v.pos[0];
  if (pos < 0 || v.pos[1] != pos + 1 || v.pos[2] != pos + 2 || v.pos[3] != pos + 3) return false;
  // Every tap read and position reached in the run lies below reach.
  const double reach = pos + 4 + frames * p.step;
  if (!(reach < p.L) || reach >= kExactFloatPositions) return false;
  for (int k = 0; k < 4; ++k)
    if (v.hpos[k] != static_cast<float>(pos + k)) return false;
  // Runs keep the note's share of the wheel mix as 1 - the harmonic's, as note-ons and the
  // smoothing leave it.
  if (v.harmonic_mix_inv != 1 - v.harmonic_mix) return false;

  lane = run_lane();
  lane.frac = v.frac;
  lane.pos = pos;
  lane.harmonic_mix = v.harmonic_mix;
  lane.harmonic_mix_inv = v.harmonic_mix_inv;
  lane.amplitude = v.amplitude;
  lane.release_delay = v.release_delay;
  lane.fade = v.fade;
  lane.step = p.step;
  lane.mod_target = p.mod_target;
  lane.mod_step = m.mod_step;
  lane.release_factor = v.release_factor;
  lane.fade_step = m.fade_step;
  lane.level = m.volume_current * 0.01 * v.velocity_gain;

  if (!p.muted) {
    if (m.pickup_inv != 0)
      for (const weighted_record& r : p.x)
        if (r.weight != 0) add_stream(lane, r.data, r.weight * m.pickup_inv);
    if (m.pickup_current != 0)
      for (const weighted_record& r : p.y)
        if (r.weight != 0) add_stream(lane, r.data, r.weight * m.pickup_current);
    lane.crossfade = true;
    if (p.h) {
      const int h = lasts(pos + 3, reach, p.h_count);
      if (h < 0) return false;
      if (h > 0) lane.harmonic = p.h;
    }
  } else {
    // Both pickups play the same damping taps.
    const double pickups = m.pickup_inv + m.pickup_current;
    if (p.two_damping) {
      const int a = lasts(pos + 3, reach, p.m1_count), b = lasts(pos + 3, reach, p.m2_count);
      if (a < 0 || b < 0) return false;
      if (a > 0 && v.damp_weight != 0) add_stream(lane, p.m1, v.damp_weight * 1.4 * pickups);
      if (b > 0 && v.damp_weight_inv != 0) add_stream(lane, p.m2, v.damp_weight_inv * 1.4 * pickups);
    } else {
      add_stream(lane, p.m1, pickups);
    }
  }

  if (p.r0) {
    const int r = lasts(pos, reach, p.r0_count);
    if (r < 0) return false;
    if (r > 0) lane.peak_data = p.r0;
  }
  lane.peak_window = v.peak_window;
  lane.peak_all = v.peak_all;
  lane.peak_recent = v.peak_recent;
  lane.peak_count = v.peak_count;
  return true;
}

void vandril::FinishRun(engine_voice& v, const run_lane& lane, int frames) {
  v.frac = lane.frac;
  for (int k = 0; k < 4; ++k) {
    v.pos[k] = lane.pos + k;
    v.hpos[k] = static_cast<float>(lane.pos + k);
  }
  v.harmonic_mix = lane.harmonic_mix;
  v.harmonic_mix_inv = lane.harmonic_mix_inv;
  v.amplitude = lane.amplitude;
  v.release_delay = lane.release_delay;
  v.fade = lane.fade;
  if (v.release_factor != 1 && v.tail_count > 0) v.tail_count = std::max(0, v.tail_count - frames);
  v.peak_window = lane.peak_window;
  v.peak_all = lane.peak_all;
  v.peak_recent = lane.peak_recent;
  v.peak_count = lane.peak_count;
}

void vandril::RenderSettled(int live, block_smoothing& m, double* left, int frames) {
  // Nothing engine-wide moves during this block, so each voice runs through the whole block
  // at once (its records stream in order). Voices steady from the block's start go in runs of
  // a few together; the others go frame by frame until they are steady.
  std::fill_n(left, frames, 0.0);
  run_lane lanes[voice_runs::kLanes];
  engine_voice* owners[voice_runs::kLanes];
  int grouped = 0;
  auto flush = [&] {
    if (grouped == 0) return;
    voice_runs::run(lanes, grouped, frames, left);
    for (int l = 0; l < grouped; ++l) FinishRun(*owners[l], lanes[l], frames);
    grouped = 0;
  };
  // A voice that is not steady yet is tried again after this many frames.
  constexpr int kRetry = 32;
  for (int j = 0; j < live; ++j) {
    engine_voice& v = voices[j];
    const voice_plan& plan = plans[j];
    int i = 0;
    for (; i < frames && v.start_delay > 0; ++i) {
      --v.start_delay;
      if (v.release_delay != 0) --v.release_delay;
    }
    if (i == 0 && PlanRun(v, plan, m, frames, lanes[grouped])) {
      owners[grouped++] = &v;
      if (grouped == voice_runs::kLanes) flush();
      continue;
    }
    while (i < frames) {
      run_lane alone;
      if (PlanRun(v, plan, m, frames - i, alone)) {
        voice_runs::run(&alone, 1, frames - i, left + i);
        FinishRun(v, alone, frames - i);
        break;
      }
      for (const int end = std::min(frames, i + kRetry); i < end; ++i) left[i] += VoiceFrame(v, plan, m);
    }
  }
  flush();
}

void vandril::RenderBlock(double** inputs, double** outputs, int frames) {
  CompletePendingRebuild();
  (void)inputs;
  if (frames < 0) frames = 0;
  block_peak = 0;
  const bool out0 = outputs && outputs[0] && IsOutChannelConnected(0);
  const bool out1 = out0 && outputs[1] && IsOutChannelConnected(1);

  QueueKeyboardNotes();
  PlayDueNotes(frames);
  if (out0) MixVoices(outputs[0], out1 ? outputs[1] : nullptr, frames);
  if (voices_in_use == 0 && !keys_cleared) ClearHeldKeys();
  if (ui_animations) ShowLevels();
}

// The on-screen keyboard's key, when it changed, as a note-off and a note-on.
void vandril::QueueKeyboardNotes() {
  const int k = GetKeyboardNote();
  if (k == last_keyboard_key) return;
  IMidiMsg msg;
  if (last_keyboard_key >= 0) {
    msg.MakeNoteOffMsg((last_keyboard_key + 36) & 0x7F, 0);
    QueueMessage(msg);
  }
  last_keyboard_key = GetKeyboardNote();
  if (last_keyboard_key >= 0) {
    msg.MakeNoteOnMsg((last_keyboard_key + 36) & 0x7F, GetKeyboardVelocity(), 0);
    QueueMessage(msg);
  }
}

void vandril::PlayDueNotes(int frames) {
  for (;;) {
    // Taken out in one step, then played unlocked: a message another thread queues meanwhile,
    // even ahead of this one, stays in the queue for the next turn.
    IMidiMsg msg;
    {
      critical_section_guard g(worker.lock);
      if (!midi_queue || !midi_queue->TakeDue(frames, msg)) break;
    }
    const IMidiMsg::EStatusMsg type = msg.StatusMsg();
    if (type == IMidiMsg::kNoteOff || type == IMidiMsg::kNoteOn) ProcessNoteMsg(&msg, false);
  }
  {
    critical_section_guard g(worker.lock);
    if (midi_queue && !midi_queue->Empty()) midi_queue->Flush(frames);
  }
}

// Every voice planned at the start of the block into left (and right), then the silent ones leave.
void vandril::MixVoices(double* left, double* right, int frames) {
  // Exactly the voices planned here are mixed: one that another thread adds meanwhile (a
  // pedal retrigger) has no plan for this block and waits for the next.
  const int live = std::min<int>(voices_in_use, kVoices);
  // From the plans to the last mixed frame this engine reads sample arrays: no array it
  // planned with is freed before the window closes.
  sample_reads.BeginBlock();
  for (int j = 0; j < live; ++j) PlanVoice(voices[j], plans[j]);
  // The smoothed engine-wide values live in locals for the block and go back after it.
  block_smoothing m{pickup_mix_current, pickup_mix_inv, pickup_mix_target, pickup_step,
                    volume_current,     volume_target,  100 * volume_step,  mod_step, fade_step};

  const bool settled = std::fabs(m.pickup_current - m.pickup_target) <= kSmoothingTolerance &&
                       std::fabs(m.volume_current - m.volume_target) <= kSmoothingTolerance;
  if (settled) {
    RenderSettled(live, m, left, frames);
  } else {
    for (int i = 0; i < frames; ++i) {
      double mix = 0;
      for (int j = 0; j < live; ++j) {
        engine_voice& v = voices[j];
        if (v.start_delay > 0) {
          --v.start_delay;
          if (v.release_delay != 0) --v.release_delay;
          continue;
        }
        mix += VoiceFrame(v, plans[j], m);
      }
      left[i] = mix;
    }
  }
  sample_reads.EndBlock();
  for (int i = 0; i < frames; ++i) {
    double mix = left[i];
    if (ui_animations) block_peak = std::max(block_peak, std::fabs(mix));
    // A sudden stop of every voice ramps down instead of clicking.
    if (mix != 0 || std::fabs(output_hold) <= kSmoothingTolerance) {
      output_hold = mix;
    } else {
      output_hold += output_hold > 0 ? -0.000005 : 0.000005;
      mix = output_hold;
    }
    left[i] = mix;
    if (right) right[i] = mix;
  }
  pickup_mix_current = m.pickup_current;
  pickup_mix_inv = m.pickup_inv;
  volume_current = m.volume_current;
  // The stroke weight in use is that of the last voice mixed.
  for (int j = live - 1; j >= 0; --j)
    if (plans[j].readable) {
      stroke_mix_target = stroke_mix_current = voices[j].stroke;
      stroke_mix_inv = 1 - voices[j].stroke;
      break;
    }
  RemoveSilentVoices(live);
}

void vandril::RemoveSilentVoices(int live) {
  // Silent voices leave, among those mixed in this block only: a voice added meanwhile was
  // not mixed yet. Once the voices moved down are mixed ones, the mixed range shrinks with them.
  int mixed = live;
  for (int j = 0; j < mixed; ++j) {
    engine_voice& v = voices[j];
    if (v.start_delay < 1 && v.release_delay < 1 && v.amplitude < 0.0001 && v.tail_count < 1) {
      --voices_in_use;
      voices[j] = voices[voices_in_use];
      voices[voices_in_use].active = false;
      mixed = std::min<int>(mixed, voices_in_use);
    }
  }
}

// Nothing sounds any more: no key is held and no dot lit.
void vandril::ClearHeldKeys() {
  keys_cleared = true;
  held_keys = 0;
  std::fill(std::begin(key_down), std::end(key_down), false);
  if (instance)
    for (note_slot& slot : instance->note_slots) slot.dot_shown = false;
  if (keyboard_control && dots_control && active_dots_control) {
    keyboard_control->SetDirty(false);
    dots_control->MarkForRedraw();
    active_dots_control->MarkForRedraw();
  }
}

// The meter's level and the velocity lights of the voices now live.
void vandril::ShowLevels() {
  worker.target_level = block_peak;
  std::fill(std::begin(velocity_lights), std::end(velocity_lights), false);
  for (int j = 0; j < voices_in_use && j < kVoices; ++j)
    velocity_lights[std::clamp((voices[j].raw_velocity * 9) / 127, 0, 9)] = true;
  UpdateVelocityLights();
}
