/*
 * Builds and tears down the instrument engine. The constructor sets the starting settings and
 * registers an instance record in the process-wide table under the bank lock. It then allocates
 * the MIDI queue and the per-voice plans. The destructor stops the worker first, because the
 * worker calls back into the engine. It then drops the queue under the worker's lock, sends
 * telemetry, unregisters the record and frees the shared bank when this was the last one. The
 * download-callback methods read and write one process-wide download state, so every engine sees
 * the same status and message.
 */
#include "vandril.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clock.h"
#include "download_state.h"
#include "voice_plan.h"

vandril::vandril(int format_kind_, IPlugBase* plug_, double recording_rate_, double mute_gain_,
                 const double string_gain_[7], bool octave_down_bend_, double master_gain_)
    : worker(static_cast<demo_song_callback*>(this)) {
  // Settings the engine starts from; the plug-in constructor sets the rest afterwards.
  instance = nullptr;
  note_map_stale = true;
  note_counter = 1000;
  recording_rate = recording_rate_;
  picking_behaviour = 1;
  for (auto& w : harmonic_weights) {
    w[0] = 0;
    w[1] = 1;
  }
  ui_animations = true;
  link_mod_and_bend = false;
  plug = plug_;
  format_kind = format_kind_;

  voices_in_use = 0;
  last_keyboard_key = -1;
  held_keys = 0;

  mod_step = 0.0001;
  volume_step = 0.0001;
  stroke_step = 0.0001;
  pickup_step = 0.0001;
  fade_step = 0.005;

  mute_gain = mute_gain_;
  // A null string_gain_ leaves all seven string gains at 0.
  for (int s = 0; s < 7; ++s) string_gain[s] = string_gain_ ? string_gain_[s] : 0.0;
  master_gain = master_gain_;
  octave_down_bend = octave_down_bend_;

  clock_ms = clock_ms_now();
  // Every string's last stroke time starts at the clock reading taken at construction.
  std::fill(std::begin(stroke_time), std::end(stroke_time), clock_ms);

  {
    // Other instances read the record's flags under this lock from their own threads.
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    instance = process_instances().Register();
    instance->instrument_in_use[0] = true;
  }

  std::memset(data_path, 0, sizeof data_path);
  midi_queue = std::make_unique<IMidiQueue>(kQueueSize);
  plans.reset(new voice_plan[kVoices]);

  cc64_mute = false;
  sustain_held = false;
  SetPitchBend(0.5);
  mod_wheel = 0;

  selected_instrument = 0;  // instrument 0 was marked in use at registration
  neck_drag_active = false;
  neck_changed = false;
  fine_tune = 0;
  std::fill(std::begin(key_down), std::end(key_down), false);
  keys_cleared = true;

  for (auto& v : voices) {
    v = engine_voice();
    // Every voice starts with age 1000, the note counter's starting value, so no voice counts as
    // older than another.
    v.age = note_counter;
    v.release_factor = 0.99;
    v.velocity_gain = 1;
    v.damp_weight_inv = 1;
  }
}

vandril::~vandril() {
  // The worker calls back into us: it ends before anything else goes.
  worker.StopAndJoin();
  if (worker.WasStarted()) sleep_ms(200);
  worker.demo_playing = false;

  {
    critical_section_guard g(worker.lock);
    // QueueMessage adds under this same lock, so no add can meet the queue while it is being
    // freed.
    midi_queue.reset();
  }

  // Failures while collecting or sending telemetry are swallowed, so the destructor does not throw
  // and still reaches the unregistering below.
  try {
    Collect();
    std::vector<char> query(20000, 0);
    BuildQuery(query.data(), query.size());
    if (stats_enabled) SendAnalytics(query.data());
  } catch (...) {
  }

  try {
    std::lock_guard<std::recursive_mutex> life(instance_lifecycle_mutex());
    // Both locks stay held until the record's slots are cleared and the record is removed, so
    // other instances see the record either whole or gone.
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    if (instance) {
      for (auto& slot : instance->note_slots) {
        slot.dot_shown = false;
        slot.block = nullptr;
      }
    }
    bool last = process_instances().Unregister(instance);
    instance = nullptr;
    // Only the last live record frees the unused samples and the shared bank, so the next engine
    // reads them again.
    if (last) ReleaseBankIfLast();
  } catch (...) {
  }
}

void vandril::ReleaseBankIfLast() {
  FreeUnusedSamples();
  process_bank().Release();
}

void vandril::SendMidi(IMidiMsg* msg) { HandleMidiMsg(msg); }

void vandril::ResetPlayControl() {
  demo_song_on = false;
  if (play_demo_control) play_demo_control->SetValueFromPlug(0);
}

// GetValue and SetValue carry the first_use flag of the shared download state.
bool vandril::GetValue() { return process_download_state().first_use; }
int vandril::GetStatus() { return process_download_state().status; }
const char* vandril::GetMessage() { return process_download_state().message; }
bool vandril::IsStopRequested() { return process_download_state().stop_requested; }
void vandril::SetValue(bool first_use) { process_download_state().first_use = first_use; }
void vandril::SetStatus(int status) { process_download_state().SetStatus(status); }
void vandril::SetMessage(const char* text) { process_download_state().SetMessage(text); }
void vandril::SetStopRequested(bool stop) { process_download_state().stop_requested = stop; }
