// Note-on and note-off: voices, stealing, velocity map, picking direction and release.
#include <algorithm>
#include <climits>
#include <cmath>

#include "clock.h"
#include "vandril.h"

namespace df = data_format;

// Per-frame amplitude multiplier for a release: the render multiplies the amplitude by it on each
// frame once the release delay has run out. A higher note or a larger bias gives a smaller factor,
// so a faster decay.
double release_factor_for(int note, double bias, double period) {
  return std::exp(-std::exp((note + 50) * 0.017 + bias) * period);
}

// An offset of -1 reuses the note-on's offset as the frames to wait before decaying. Shape 1 gives
// bias 0, the slowest decay. Clearing active takes the voice out of the held-note checks while it
// fades.
double engine_voice::Release(double period, double shape, int offset) {
  if (offset == -1) offset = msg_offset;
  release_delay = offset;
  release_factor = release_factor_for(note, 2 - 2 * shape, period);
  active = false;
  return release_factor;
}

int vandril::NextRandom() {
  // Both sources give 0..32767, so StartNote's division by 32768 stays below 1.
  if (random_source) return random_source(random_state) & 0x7FFF;
  // The C library's classic generator, kept per engine so threads do not share it.
  rand_seed = rand_seed * 214013u + 2531011u;
  return static_cast<int>((rand_seed >> 16) & 0x7FFF);
}

int32_t vandril::ReadClock() { return clock_source ? clock_source() : clock_ms_now(); }

namespace {

int group_base(int pickup) { return df::kGroupBase[(pickup >= 1 && pickup <= 5) ? pickup : 1]; }

// Softer notes start further into the recording, skipping more of the attack; velocity 100 gives
// 2500 frames before SetStartOffset scales by attack.
int start_offset_frames(int velocity) {
  if (velocity >= 115) return 0;
  if (velocity >= 108) return 200;
  if (velocity >= 95) return 2500;
  if (velocity >= 70) return 5000;
  if (velocity >= 55) return 10000;
  if (velocity >= 40) return 22000;
  if (velocity >= 20) return 35000;
  if (velocity >= 10) return 45000;
  return 70000;
}

int harmonic_slot(int string, int fret) {
  if (fret == 0) return string == 0 ? 71 : 82;
  if (fret <= 5) return (string == 1 && fret == 2) ? 74 : 71;
  if (fret <= 8) return (string == 1 && fret == 8) ? 74 : 68;
  return 74;
}

}  // namespace

void vandril::ProcessNoteMsg(IMidiMsg* incoming, bool immediate_release) {
  if (!incoming || neck_drag_active) return;
  if (!worker.IsStarted()) worker.Start();

  // Bounded here too: the velocity indexes the velocity map.
  IMidiMsg msg = *incoming;
  // On a copy, so the caller's message stays as sent. A note-on with velocity 0 ends the note, and
  // a refused note-on skips the redraw.
  msg.BoundDataBytes();
  if (msg.StatusMsg() == IMidiMsg::kNoteOn && msg.mData2 > 0) {
    if (!StartNote(msg, immediate_release)) return;
  } else {
    EndNote(msg);
  }
  if (ui_animations) RedrawActiveDots();
}

// Only slots the last note-map rebuild assigned to the selected instrument play; any other key
// gets null and sounds nothing.
note_slot* vandril::PlayableSlot(int slot_index) {
  if (!instance || slot_index < 0 || selected_instrument < 0 || selected_instrument >= df::kMaxInstruments ||
      slot_index >= assigned_slots[selected_instrument] || slot_index >= 128)
    return nullptr;
  return &instance->note_slots[slot_index];
}

engine_voice& vandril::TakeVoice() {
  // At the polyphony limit the first active voice in array order older than note_counter -
  // polyphony + 2 starts a fast release but keeps its place; with polyphony 6 at counter 1010 that
  // is an age below 1006. The new note takes a fresh place, else an inactive one, else the oldest,
  // cutting it off.
  if (voices_in_use >= polyphony) {
    for (int j = 0; j < voices_in_use && j < kVoices; ++j) {
      engine_voice& v = voices[j];
      if (v.active && v.age < note_counter - polyphony + 2) {
        v.release_delay = 0;
        v.release_factor = release_factor_for(v.note, 2 - 2 * release_shape / 100, sample_period);
        v.active = false;
        break;
      }
    }
  }

  if (voices_in_use < kVoices) return voices[voices_in_use++];
  for (engine_voice& v : voices)
    if (!v.active) return v;
  engine_voice* oldest = &voices[0];
  for (engine_voice& v : voices)
    if (v.age < oldest->age) oldest = &v;
  return *oldest;
}

bool vandril::StartNote(const IMidiMsg& msg, bool immediate_release) {
  const int velocity = msg.mData2;
  const int key = msg.mData1;
  int slot_index = key - df::kFirstMappedNote;
  // Keys outside 40..88 reuse slot 5 or 53; PlanVoice shifts their pitch from there.
  if (play_extrapolated) {
    if (key < 40) slot_index = 5;
    if (key > 88) slot_index = 53;
  }
  note_slot* playable = PlayableSlot(slot_index);
  if (!playable || !playable->block || playable->block->records[group_base(pickup_a)].file_offset <= 0) return false;
  note_slot& s = *playable;

  const int want_muted = cc64_mute ? 1 : 0;
  // A repeat of a key still held in the same mute state is refused; a sustained or releasing voice
  // lets a new one start.
  for (const engine_voice& v : voices)
    if (v.note == key && v.active && !v.sustained && v.muted == want_muted) return false;

  engine_voice& v = TakeVoice();
  // Wraps to 1000 instead of overflowing; ages order stealing and the mod-wheel and bend limits.
  note_counter = note_counter == INT32_MAX ? 1000 : note_counter + 1;
  v.age = note_counter;
  v.start_delay = v.msg_offset = msg.mOffset;
  v.release_delay = 0;
  v.harmonic_mix = mod_wheel;
  v.harmonic_mix_inv = 1 - mod_wheel;
  v.sustained = false;
  v.immediate_release = immediate_release;
  v.active = true;
  v.frac = 0;
  v.slot = &s;

  // Detune 9 gives -3 plus a whole number from 0 to 6, so -3 to +3 cents.
  v.detune_cents = detune > 0 ? -static_cast<int>(detune / 3) +
                                    static_cast<int>((detune / 1.5 + 1) * NextRandom() / 32768.0)
                              : 0;
  if (key >= 40 && key <= 88) s.dot_shown = true;

  // Sets muted, which SetStartOffset, ChoosePickDirection and ChooseRecords read, so it comes
  // first.
  SetNoteLevel(v, velocity, s.block->string);
  v.note = key;
  v.raw_velocity = velocity;
  // A factor of 1 holds the level until release. The quarter-second tail counts down only after
  // that and keeps the voice from removal.
  v.release_factor = 1;
  v.tail_count = static_cast<int32_t>(sample_rate * 0.25);
  SetStartOffset(v, velocity);

  if (pickup_a < 1 || pickup_a > 5) pickup_a = 1;
  if (pickup_b < 1 || pickup_b > 5) pickup_b = 1;
  // Before ChooseRecords, whose light-damping case picks a record by the stroke set here.
  ChoosePickDirection(v);
  ChooseRecords(v, s);

  if (immediate_release) {
    v.release_delay = 0;
    v.release_factor = release_factor_for(v.note, 0.6, sample_period);
    v.active = false;
  }
  return true;
}

void vandril::SetNoteLevel(engine_voice& v, int velocity, int block_string) {
  // Velocity falls into steps 0..9, as ShowLevels lights them: velocity 64 gives step 4, and a map
  // value of 0.25 there halves the gain and gives an effective velocity of 95.
  const int step = (velocity * 9) / 127;
  const double m = velocity_map[step];
  v.velocity_gain = m < 0.5 ? 2 * m : 1;
  const int eff = std::clamp(static_cast<int>(m * 127 + velocity), 1, 127);

  const int string = std::clamp(block_string, 0, df::kStrings - 1);
  if (cc64_mute) {
    v.amplitude = mute_gain * gain * eff / 127.0;
    v.muted = 1;
  } else {
    v.amplitude = eff / 127.0 * gain * 4 * string_gain[string];
    v.muted = 0;
  }
  v.amplitude *= master_gain;
  v.velocity = eff;
}

void vandril::SetStartOffset(engine_voice& v, int velocity) {
  // Muted notes start at a tenth of the offset. A fade of 0 makes the render fade in a note that
  // starts mid-recording.
  int offset = static_cast<int>(attack * start_offset_frames(velocity));
  if (v.muted) {
    offset /= 10;
    if (damping_force < 25) v.amplitude *= 1.5;
  }
  v.start_offset = offset;
  v.fade = offset > 0 ? 0 : 1;
  std::fill(std::begin(v.pos), std::end(v.pos), offset);
  std::fill(std::begin(v.hpos), std::end(v.hpos), static_cast<float>(offset));
}

void vandril::ChooseRecords(engine_voice& v, note_slot& s) {
  position_block& b = *s.block;
  s.records[kPickupADown] = &b.records[group_base(pickup_a)];
  s.records[kPickupAUp] = &b.records[group_base(pickup_a) + 1];
  s.records[kPickupBDown] = &b.records[group_base(pickup_b)];
  s.records[kPickupBUp] = &b.records[group_base(pickup_b) + 1];
  // Damping 100 counts as 99, so the bands are 0..24 up to 75..99 and the weight reaches 1 at each
  // band's top; damping 60 weighs the third slot 10/24 against the second. Below 25 the second
  // record is the undamped stroke record.
  int d = damping_force == 100 ? 99 : damping_force;
  v.damp_weight = (d % 25) / 24.0;
  v.damp_weight_inv = 1 - v.damp_weight;
  v.peak_all = v.peak_window = 0;
  v.peak_count = 0;
  if (d >= 75) {
    s.records[kDampingFirst] = &b.records[df::kDampHeaviestSlot];
    s.records[kDampingSecond] = &b.records[df::kDampThirdSlot];
  } else if (d >= 50) {
    s.records[kDampingFirst] = &b.records[df::kDampThirdSlot];
    s.records[kDampingSecond] = &b.records[df::kDampSecondSlot];
  } else if (d >= 25) {
    s.records[kDampingFirst] = &b.records[df::kDampSecondSlot];
    s.records[kDampingSecond] = &b.records[df::kDampLightSlot];
  } else {
    s.records[kDampingFirst] = &b.records[df::kDampLightSlot];
    s.records[kDampingSecond] = v.stroke == 0 ? s.records[kPickupADown] : s.records[kPickupAUp];
  }
  s.records[kDampingFirst + 1] = s.records[kDampingSecond + 1] = nullptr;
  s.records[kHarmonicRecord] = &b.records[harmonic_slot(b.string, b.fret)];
}

void vandril::EndNote(const IMidiMsg& msg) {
  const int key = msg.mData1;
  // The dot clears even when no voice matches. Only the oldest held voice of the key ends; with
  // the pedal down it is just marked sustained, and muted voices release with shape 0.5.
  if (note_slot* s = PlayableSlot(key - df::kFirstMappedNote)) s->dot_shown = false;
  engine_voice* oldest = nullptr;
  for (engine_voice& v : voices)
    if (v.note == key && v.active && !v.sustained && (!oldest || v.age < oldest->age)) oldest = &v;
  if (!oldest) return;
  if (sustain_held)
    oldest->sustained = true;
  else
    oldest->Release(sample_period, oldest->muted ? 0.5 : release_shape / 100, msg.mOffset);
}

void vandril::ChoosePickDirection(engine_voice& voice) {
  const int string = (voice.slot && voice.slot->block) ? voice.slot->block->string : 0;
  clock_ms = ReadClock();
  bool up = false;
  // Behaviour 0 flips direction when one of the last six strokes was on this string within 400 ms,
  // giving down, up, down on quick repeats; 2 is always up; 3 alternates across strings and
  // restarts down after a 400 ms pause; others are down.
  switch (picking_behaviour) {
    case 0:
      stroke_found = false;
      for (int k = 0; k < 6; ++k) {
        if (clock_ms - stroke_time[k] < 400 && stroke_string[k] == string) {
          last_stroke_up = stroke_up[k] != 0;
          stroke_up[k] = stroke_up[k] ? 0 : 1;
          stroke_found = true;
          break;
        }
      }
      up = stroke_found && !last_stroke_up;
      break;
    case 2:
      up = true;
      break;
    case 3:
      if (clock_ms - stroke_time[0] >= 400) last_stroke_up = true;
      up = !last_stroke_up;
      break;
    default:
      up = false;
      break;
  }
  last_stroke_up = up;
  voice.stroke = up ? 1 : 0;
  // Muted up strokes sound 7 cents higher at half level.
  if (up && voice.muted) {
    voice.detune_cents += 7;
    voice.amplitude *= 0.5;
  }
  // Six-entry history, newest at index 0.
  for (int k = 5; k > 0; --k) {
    stroke_up[k] = stroke_up[k - 1];
    stroke_time[k] = stroke_time[k - 1];
    stroke_string[k] = stroke_string[k - 1];
  }
  stroke_up[0] = last_stroke_up ? 1 : 0;
  stroke_time[0] = clock_ms;
  stroke_string[0] = string;
}

void vandril::ResetVoices() {
  // All places are cleared; zero amplitude, factor, delays and tail let the render drop any voice
  // still counted in use as silent.
  for (auto& v : voices) {
    v.velocity = 0;
    v.amplitude = 0;
    v.sustained = v.immediate_release = false;
    v.slot = nullptr;
    v.age = 0;
    v.active = false;
    v.start_delay = v.release_delay = v.msg_offset = 0;
    std::fill(std::begin(v.pos), std::end(v.pos), 0);
    std::fill(std::begin(v.hpos), std::end(v.hpos), 0.0f);
    v.start_offset = 0;
    v.fade = v.harmonic_mix = v.harmonic_mix_inv = v.frac = 0;
    v.detune_cents = v.note = 0;
    v.damp_weight = 0;
    v.damp_weight_inv = 1;
    v.peak_all = v.peak_window = 0;
    v.peak_count = 0;
    v.muted = 0;
    v.release_factor = 0;
    v.tail_count = 0;
  }
  // 0.5 is the bend's centre, no shift.
  SetPitchBend(0.5);
  mod_wheel = 0;
  if (ui_animations && mod_wheel_control) mod_wheel_control->SetValueFromPlug(std::max(0.0, mod_min));
}
