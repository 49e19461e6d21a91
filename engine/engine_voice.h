#pragma once
#include <cstdint>

struct note_slot;

// One of the engine's 66 voices.
struct engine_voice {
  note_slot* slot = nullptr;
  int32_t age = 0;
  bool active = false;
  int32_t start_delay = 0;
  int32_t release_delay = 0;
  int32_t msg_offset = 0;
  int32_t pos[4] = {};
  float hpos[4] = {};
  int32_t start_offset = 0;
  double fade = 0;
  double harmonic_mix = 0;
  double harmonic_mix_inv = 0;
  double frac = 0;
  int32_t detune_cents = 0;
  int32_t note = 0;
  double stroke = 0;
  int32_t velocity = 0;
  int32_t raw_velocity = 0;
  double velocity_gain = 0;
  bool sustained = false;
  bool immediate_release = false;
  double damp_weight = 0;
  double damp_weight_inv = 0;
  double peak_all = 0;
  double peak_recent = 0;
  double peak_window = 0;
  int32_t peak_count = 0;
  int32_t muted = 0;
  double amplitude = 0;
  double release_factor = 0;
  int32_t tail_count = 0;

  // Starts the release with period a and shape b from frame offset c (-1 = msg_offset);
  // returns the new release_factor.
  double Release(double period, double shape, int offset);
};

// Per-frame level factor of a release: e-folds every 1 / exp((note + 50) x 0.017 + bias) seconds.
double release_factor_for(int note, double bias, double period);
