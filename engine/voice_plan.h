#pragma once
// What the render works out once per block for each live voice.
#include "vandril.h"

struct weighted_record {
  const float* data = nullptr;
  double weight = 0;
};

// Everything about one voice that holds for a whole block. Its array pointers and lengths were
// acquired together in the block's reading window and are valid only until that window closes.
struct vandril::voice_plan {
  bool readable = false;  // has a slot with a usable first record
  bool muted = false;
  int L = 0;              // usable length; the recording ends at pos[3] >= L
  // Open voice: pickup A (Y) and pickup B (X), each one or two stroke records.
  weighted_record y[2], x[2];
  // Muted voice: the two damping records and their lengths.
  const float* m1 = nullptr;
  const float* m2 = nullptr;
  int m1_count = 0, m2_count = 0;
  bool two_damping = false;
  // Harmonic record of an open voice.
  const float* h = nullptr;
  int h_count = 0;
  // First record, for the peaks the pedal retrigger uses.
  const float* r0 = nullptr;
  int r0_count = 0;
  double step = 0;        // read positions per output frame
  double end_release_factor = 0;  // release when the recording runs out
  double mod_target = 0;
};


// Engine-wide values the frames smooth, held in locals for one block.
struct vandril::block_smoothing {
  double pickup_current, pickup_inv, pickup_target, pickup_step;
  double volume_current, volume_target, volume_step;
  double mod_step, fade_step;
};
