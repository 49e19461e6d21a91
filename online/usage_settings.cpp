// Reading the engine's settings into the usage record.
#include "usage_settings.h"

#include <cmath>
#include <cstdio>

#include "vandril.h"
#include "vandrilTelemetry.h"

namespace {
// Truncates toward zero; values outside int (or not numbers) are clamped instead of undefined.
int32_t to_int(double x) {
  if (!std::isfinite(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}
}  // namespace

void collect_engine_settings(vandrilTelemetry& telemetry, usage_record& r) {
  // The engine destructor runs this while the engine part is still whole.
  const vandril* e = dynamic_cast<const vandril*>(&telemetry);
  if (!e) return;
  std::snprintf(r.id, sizeof r.id, "%s", e->id);
  r.note_count = e->note_counter;
  r.preset_global = e->preset_global;
  r.preset_velocity = e->preset_velocity;
  r.preset_neck = e->preset_neck;
  r.bend_interval = e->bend_interval;
  r.bend_last_notes = e->bend_last_notes;
  r.mod_min = to_int(e->mod_min * 100);
  r.mod_max = to_int(e->mod_max * 100);
  // No single setting chooses "the" harmonic: 0 is sent.
  r.harmonic = 0;
  r.mod_last_notes = e->mod_last_notes;
  r.polyphony = e->polyphony;
  r.detune = e->detune;
  r.attack = to_int(e->attack * 100);
  r.volume = to_int(e->volume_target);
  r.pickup = to_int(e->pickup_mix_target * 100);
  r.mic = to_int(e->stroke_mix_target * 100);
  r.mute_behavior = e->mute_behavior;
  r.mute_reversed = e->reversed_sustain ? 1 : 0;
  r.gain = to_int(e->gain * 100);
  r.animations = e->ui_animations ? 1 : 0;
  r.fine_tune = to_int(e->fine_tune);
  r.sampling_frequency = to_int(e->sample_rate);
}
