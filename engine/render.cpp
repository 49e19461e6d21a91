// The audio render: due notes, then every live voice frame by frame into one mono mix.
#include <algorithm>
#include <cmath>

#include "pitch_tables.h"
#include "vandril.h"

namespace {

inline bool usable(const sample_record* r) { return r && r->data && r->loaded_count > 0; }

// Moves value one step towards target when it is further away than the smoothing tolerance.
inline void smooth_towards(double& value, double target, double step) {
  if (std::fabs(value - target) > 0.00001) value += value < target ? step : -step;
}

inline int round_half_away(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

double vandril::VoiceFrame(engine_voice& v) {
  double s = 0;
  int L = 0;
  double T[4] = {0, 0, 0, 0};

  const double D = v.detune_cents + fine_tune;
  double R = sample_rate;
  if (D > 0.01)
    R = sample_rate - (sample_rate / 35.6) * D / 50;
  else if (D < -0.01)
    R = sample_rate - (sample_rate / 33.6) * D / 50;
  const double ratio = R / recording_rate;

  note_slot* slot = v.slot;
  sample_record* r0 = slot ? slot->records[0] : nullptr;
  bool ended = false;
  if (slot && usable(r0)) {
    stroke_mix_target = stroke_mix_current = v.stroke;
    stroke_mix_inv = 1 - v.stroke;
    const double w = v.stroke;
    if (v.muted == 0) {
      sample_record* r1 = slot->records[1];
      sample_record* r6 = slot->records[6];
      sample_record* r7 = slot->records[7];
      const bool u1 = usable(r1), u6 = usable(r6), u7 = usable(r7);
      L = r0->loaded_count;
      if (u6) L = std::min(L, r6->loaded_count);
      if (u1) L = std::min(L, r1->loaded_count);
      if (u7) L = std::min(L, r7->loaded_count);
      if (L > 300) L -= 200;
      if (v.pos[3] >= L) {
        ended = true;
      } else {
        // A second pickup that is not loaded plays as the first, so no absent array is read.
        const float* a0 = r0->data.get();
        const float* b0 = u6 ? r6->data.get() : a0;
        double X[4], Y[4];
        if (!u1) {
          for (int k = 0; k < 4; ++k) {
            X[k] = b0[v.pos[k]];
            Y[k] = a0[v.pos[k]];
          }
        } else {
          const float* a1 = r1->data.get();
          const float* b1 = u7 ? r7->data.get() : a1;
          for (int k = 0; k < 4; ++k) {
            const int p = v.pos[k];
            Y[k] = a0[p] * (1 - w) + a1[p] * w;
            X[k] = b0[p] * (1 - w) + b1[p] * w;
          }
        }
        if (std::fabs(pickup_mix_current - pickup_mix_target) > 0.00001) {
          smooth_towards(pickup_mix_current, pickup_mix_target, pickup_step);
          pickup_mix_inv = 1 - pickup_mix_current;
        }
        if (v.pos[0] >= 0 && v.pos[0] < L)
          for (int k = 0; k < 4; ++k) T[k] = X[k] * pickup_mix_inv + Y[k] * pickup_mix_current;
      }
    } else if (usable(slot->records[2])) {
      sample_record* r2 = slot->records[2];
      sample_record* r4 = slot->records[4];
      const bool both = !v.immediate_release && usable(r4);
      L = r2->loaded_count;
      if (both) L = std::max(L, r4->loaded_count);
      if (L > 300) L -= 200;
      if (v.pos[3] >= L) {
        ended = true;
      } else {
        double Y[4];
        if (both) {
          const bool in1 = v.pos[3] < r2->loaded_count, in2 = v.pos[3] < r4->loaded_count;
          for (int k = 0; k < 4; ++k) {
            double m1 = in1 ? r2->data[v.pos[k]] : 0.0;
            double m2 = in2 ? r4->data[v.pos[k]] : 0.0;
            Y[k] = (m2 * v.damp_weight_inv + m1 * v.damp_weight) * 1.4;
          }
        } else {
          for (int k = 0; k < 4; ++k) Y[k] = r2->data[v.pos[k]];
        }
        if (std::fabs(pickup_mix_current - pickup_mix_target) > 0.00001) {
          smooth_towards(pickup_mix_current, pickup_mix_target, pickup_step);
          pickup_mix_inv = 1 - pickup_mix_current;
        }
        if (v.pos[0] >= 0 && v.pos[0] < L)
          for (int k = 0; k < 4; ++k) T[k] = Y[k] * pickup_mix_inv + Y[k] * pickup_mix_current;
      }
    }
    if (ended) {
      v.pos[0] = L;
      v.release_delay = 0;
      v.release_factor = release_factor_for(v.note, 2 - 2 * release_shape / 100, sample_period);
      v.active = false;
    }
  }

  // Mod wheel: only the newest notes follow it.
  double t = mod_wheel;
  if (mod_last_notes < 5 && v.age <= note_counter - mod_last_notes)
    t = 0;
  else
    t = std::clamp(t, mod_min, std::max(mod_min, mod_max));
  if (std::fabs(v.harmonic_mix - t) > 0.00001) {
    smooth_towards(v.harmonic_mix, t, mod_step);
    v.harmonic_mix_inv = 1 - v.harmonic_mix;
  }

  const double x = v.frac, x2 = x * x, x3 = x2 * x;
  const double c0 = x2 - x3 / 2 - x / 2;
  const double c1 = 1.5 * x3 - 2.5 * x2 + 1;
  const double c2 = 2 * x2 - 1.5 * x3 + x / 2;
  const double c3 = x3 / 2 - x2 / 2;

  int I = std::clamp(static_cast<int>(bend_interval), 1, 12);
  if (bend_offset < 0 && bender_behaviour != 0 && octave_down_bend) I = 12;
  double q = pitch_bend;
  if (bend_last_notes < 5 && v.age <= note_counter - bend_last_notes)
    q = 0.5;
  else if (I >= 2 && bender_behaviour == 0)
    q = round_half_away(bend_offset) * (0.5 / I) + 0.5;

  if (v.pos[0] < L) {
    s = c0 * T[0] + c1 * T[1] + c2 * T[2] + c3 * T[3];
    if (v.muted == 0 && slot) {
      double h = s;
      sample_record* r18 = slot->records[18];
      if (usable(r18) && v.hpos[3] < static_cast<float>(r18->loaded_count) && v.hpos[0] >= 0) {
        const float* hd = r18->data.get();
        h = c0 * hd[static_cast<int>(v.hpos[0])] + c1 * hd[static_cast<int>(v.hpos[1])] +
            c2 * hd[static_cast<int>(v.hpos[2])] + c3 * hd[static_cast<int>(v.hpos[3])];
      }
      s = v.harmonic_mix * h + v.harmonic_mix_inv * s;
    }

    const pitch_tables& pt = pitch_tables::get();
    const double d = q - 0.5;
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
    v.frac += (1 + E + 2 * d * F) / ratio;
    const double whole = std::trunc(v.frac);
    const int adv = static_cast<int>(whole);
    v.pos[0] += adv;
    v.pos[1] = v.pos[0] + 1;
    v.pos[2] = v.pos[0] + 2;
    v.pos[3] = v.pos[0] + 3;
    v.hpos[0] += static_cast<float>(adv);
    v.hpos[1] = v.hpos[0] + 1;
    v.hpos[2] = v.hpos[0] + 2;
    v.hpos[3] = v.hpos[0] + 3;
    v.frac -= whole;
  }

  smooth_towards(volume_current, volume_target, 100 * volume_step);

  double out = 0;
  const double o = v.amplitude * s * volume_current / 100;
  if (v.fade >= 1) {
    out = o * v.velocity_gain;
  } else {
    out = o * v.fade * v.velocity_gain;
    v.fade += fade_step;
    if (v.fade > 0.3) v.fade += fade_step;
  }

  if (v.release_delay < 1)
    v.amplitude *= v.release_factor;
  else
    --v.release_delay;
  if (v.release_factor != 1 && v.tail_count > 0) --v.tail_count;

  ++v.peak_count;
  if (usable(r0) && v.pos[0] >= 0 && v.pos[0] < r0->loaded_count) {
    const double a = std::fabs(r0->data[v.pos[0]]);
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

void vandril::RenderBlock(double** inputs, double** outputs, int frames) {
  (void)inputs;
  if (frames < 0) frames = 0;
  block_peak = 0;
  const bool out0 = outputs && outputs[0] && IsOutChannelConnected(0);
  const bool out1 = out0 && outputs[1] && IsOutChannelConnected(1);

  const int k = GetKeyboardNote();
  if (k != last_keyboard_key) {
    if (last_keyboard_key >= 0) QueueMessage(IMidiMsg(0, 0x80, static_cast<uint8_t>((last_keyboard_key + 36) & 0x7F), 0));
    last_keyboard_key = GetKeyboardNote();
    if (last_keyboard_key >= 0)
      QueueMessage(IMidiMsg(0, 0x90, static_cast<uint8_t>((last_keyboard_key + 36) & 0x7F),
                            static_cast<uint8_t>(std::clamp(GetKeyboardVelocity(), 0, 127))));
  }

  for (;;) {
    IMidiMsg msg;
    {
      critical_section_guard g(worker.lock);
      if (!midi_queue || midi_queue->Empty()) break;
      msg = *midi_queue->Peek();
      if (msg.mOffset > frames) break;
    }
    const int type = msg.mStatus >> 4;
    if (type == 8 || type == 9) ProcessNoteMsg(&msg, false);
    critical_section_guard g(worker.lock);
    if (midi_queue && !midi_queue->Empty()) midi_queue->Remove();
  }
  {
    critical_section_guard g(worker.lock);
    if (midi_queue && !midi_queue->Empty()) midi_queue->Flush(frames);
  }

  if (out0) {
    double* left = outputs[0];
    double* right = out1 ? outputs[1] : nullptr;
    for (int i = 0; i < frames; ++i) {
      double mix = 0;
      for (int j = 0; j < voices_in_use && j < kVoices; ++j) {
        engine_voice& v = voices[j];
        if (v.start_delay > 0) {
          --v.start_delay;
          if (v.release_delay != 0) --v.release_delay;
          continue;
        }
        mix += VoiceFrame(v);
      }
      if (ui_animations) block_peak = std::max(block_peak, std::fabs(mix));
      // A sudden stop of every voice ramps down instead of clicking.
      if (mix != 0 || std::fabs(output_hold) <= 0.00001) {
        output_hold = mix;
      } else {
        output_hold += output_hold > 0 ? -0.000005 : 0.000005;
        mix = output_hold;
      }
      left[i] = mix;
      if (right) right[i] = mix;
    }

    for (int j = 0; j < voices_in_use && j < kVoices; ++j) {
      engine_voice& v = voices[j];
      if (v.start_delay < 1 && v.release_delay < 1 && v.amplitude < 0.0001 && v.tail_count < 1) {
        --voices_in_use;
        voices[j] = voices[voices_in_use];
        voices[voices_in_use].active = false;
      }
    }
  }

  if (voices_in_use == 0 && !keys_cleared) {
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

  if (ui_animations) {
    worker.target_level = block_peak;
    std::fill(std::begin(velocity_lights), std::end(velocity_lights), false);
    for (int j = 0; j < voices_in_use && j < kVoices; ++j)
      velocity_lights[std::clamp((voices[j].raw_velocity * 9) / 127, 0, 9)] = true;
    UpdateVelocityLights();
  }
}
