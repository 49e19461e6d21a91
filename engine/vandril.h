#pragma once
// The instrument engine: one per plug-in instance, second base of the plug-in class.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "IMidiMsg.h"
#include "IMidiQueue.h"
#include "IvandrilGlobalDownloadCallback.h"
#include "demo_song_callback.h"
#include "engine_voice.h"
#include "instance_table.h"
#include "note_table_link.h"
#include "thread_peek_meter.h"
#include "vandrilHTTP.h"
#include "vandrilTelemetry.h"

#include "IControl.h"
#include "control_faces.h"
#include "midi_learn_page.h"

class IPlugBase;
struct IMouseMod;
struct run_lane;

class vandril : public vandrilHTTP,
                public vandrilTelemetry,
                public demo_song_callback,
                public IvandrilGlobalDownloadCallback {
 public:
  static constexpr int kVoices = 66;
  static constexpr int kQueueSize = 16384;
  static constexpr int kDataPathSize = 4096;

  vandril(int format_kind, IPlugBase* plug, double recording_rate, double mute_gain, const double string_gain[7],
          bool octave_down_bend, double master_gain);
  ~vandril() override;
  vandril(const vandril&) = delete;
  vandril& operator=(const vandril&) = delete;

  // Engine interface, after the six of vandrilHTTP; implemented by the plug-in class.
  virtual void ShowSelectionOverlay() = 0;
  virtual void HideSelectionOverlay() = 0;
  virtual void ForwardMouseDown(int x, int y, const IMouseMod* mod) = 0;
  virtual void ForwardMouseOver(int x, int y, const IMouseMod* mod) = 0;
  virtual void SelectPreset(int index);
  virtual bool RestorePreset(int index) = 0;
  virtual bool IsHostPlaying() = 0;
  virtual int GetKeyboardNote() = 0;
  virtual int GetKeyboardVelocity() = 0;
  virtual void RedrawActiveDots() = 0;
  virtual int NPresets() = 0;
  virtual bool IsOutChannelConnected(int channel) = 0;
  virtual void SetParameterFromCC(int controller, int parameter, double value) = 0;
  virtual void UpdateVelocityLights() = 0;
  virtual int GetNeckDotPosition(int string, int fret, int axis) = 0;
  virtual void ApplyVelocityCurve(int velocity_preset) = 0;

  // demo_song_callback: the two the engine implements itself.
  void SendMidi(IMidiMsg* msg) override;
  void ResetPlayControl() override;

  // IvandrilGlobalDownloadCallback over the process-wide download state.
  bool GetValue() override;
  int GetStatus() override;
  const char* GetMessage() override;
  bool IsStopRequested() override;
  void SetValue(bool first_use) override;
  void SetStatus(int status) override;
  void SetMessage(const char* text) override;
  void SetStopRequested(bool stop) override;

  // MIDI intake.
  void HandleMidiMsg(IMidiMsg* msg);
  bool AssignMidiCC(int controller, int parameter, int controller_parameter);
  void ShowModWheel();
  void SetPitchBend(double position);

  // Notes and voices.
  void ProcessNoteMsg(IMidiMsg* msg, bool immediate_release);
  void ChoosePickDirection(engine_voice& voice);
  void ResetVoices();

  // One block of audio into outputs[0] (and outputs[1] when connected); inputs are ignored.
  void RenderBlock(double** inputs, double** outputs, int frames);

  // Seams for the detune's random numbers (0..32767) and the picking clock; tests fix them.
  int (*random_source)(void* state) = nullptr;
  void* random_state = nullptr;
  int32_t (*clock_source)() = nullptr;
  void SeedRandom(uint32_t seed) { rand_seed = seed; }

  // Engine presets: global (-1 = the custom one), velocity (-1 = 7) and neck.
  void SelectVelocityPreset(int preset);
  void RefreshVelocityControls();
  void SelectNeckPreset(int preset);

  // Instrument data files.
  void LoadInstrumentIndex();
  void LoadStringSamples(int string, int first_fret, int last_fret, bool load);
  // LoadStringSamples for strings 6 down to 0, the seven files read side by side.
  void LoadAllStringSamples(int first_fret, int last_fret);
  void ReadSampleRecord(sample_record& record, FILE* file, bool keep);
  int FindLastFret();

  // Sample bank and note map.
  void MarkPickupGroupsInUse();
  bool IsPickupGroupUsed(int group);
  void FreeUnusedSamples();
  // The note-map rebuild behind the engine interface's ReloadInstrument. Without loading, on
  // the audio thread, it only tries the bank lock: when that is busy the rebuild is left
  // pending and a later RenderBlock finishes it.
  void RebuildNoteMap(bool load_samples);
  bool NoteMapRebuildPending() const { return note_map_rebuild_pending.load(); }
  // Instruments in the loaded bank (0 without one); never waits on the audio thread.
  int LoadedInstrumentCount();
  // Selects instrument i of the bank (clamped by the caller) and reloads with samples.
  void SelectInstrument(int instrument);

  // ---- settings block (mirrors the plug-in parameters) ----
  int32_t note_counter = 1000;
  bool cc64_mute = false;
  bool sustain_held = false;
  double pitch_bend = 0.5;
  double mod_wheel = 0;
  int32_t selected_instrument = 0;
  double recording_rate = 96000;
  double sample_rate = 96000;
  double sample_period = 1.0 / 96000;
  int32_t polyphony = 64;
  double volume_target = 50;
  double volume_current = 50;
  double pickup_mix_target = 0;
  double pickup_mix_inv = 1;
  double pickup_mix_current = 0;
  double stroke_mix_target = 0;
  double stroke_mix_inv = 1;
  double stroke_mix_current = 0;
  int32_t neck_fret[6] = {};
  double attack = 0.2;
  bool attack_header = true;
  int32_t detune = 10;
  int32_t bender_behaviour = 1;
  int32_t picking_behaviour = 1;
  double release_shape = 0;
  double fine_tune = 0;
  int32_t bend_interval = 2;
  double harmonic_weights[6][2] = {};
  double mod_min = 0;
  double mod_max = 1;
  int32_t mute_behavior = 0;
  int32_t damping_force = 100;
  bool reversed_sustain = false;
  int32_t bend_last_notes = 1;
  int32_t mod_last_notes = 1;
  bool play_extrapolated = true;
  double velocity_map[10] = {0.12, 0.14, 0.18, 0.22, 0.32, 0.64, 0.8, 0.88, 0.9, 1};
  double gain = 0.5;
  int32_t preset_global = 13;
  int32_t preset_velocity = 3;
  int32_t preset_neck = 1;
  bool ui_animations = true;
  bool demo_song_on = false;
  bool saved_mute = false;
  bool link_mod_and_bend = false;
  bool shorter_samples = false;
  int32_t long_sample_seconds = 40;
  int32_t pickup_a = 1;
  int32_t pickup_b = 5;
  bool neck_changed = false;
  IPlugBase* plug = nullptr;
  int32_t format_kind = 0;
  bool stats_enabled = false;
  bool neck_drag_active = false;
  bool last_stroke_up = false;
  bool stroke_found = false;
  int32_t clock_ms = 0;
  int32_t stroke_time[6] = {};
  int32_t stroke_string[6] = {};
  int32_t stroke_up[6] = {};

  // ---- further members ----
  instance_record* instance = nullptr;
  int32_t assigned_slots[data_format::kMaxInstruments] = {};
  bool note_map_stale = true;
  char data_path[kDataPathSize] = {};

  // Editor controls (non-owning; null until the editor is built).
  IControl* keyboard_control = nullptr;
  IControl* play_demo_control = nullptr;
  note_table_link* dots_control = nullptr;
  note_table_link* active_dots_control = nullptr;
  IControl* gain_fader = nullptr;
  IControl* velocity_faders[10] = {};
  IControl* mod_wheel_control = nullptr;
  IControl* pitch_bend_control = nullptr;
  ILampControl* mute_lamp = nullptr;
  preset_selector_face* preset_selector = nullptr;
  preset_selector_face* velocity_preset_selector = nullptr;
  preset_selector_face* neck_preset_selector = nullptr;
  midi_learn_page* midi_page = nullptr;

  thread_peek_meter worker;
  std::unique_ptr<IMidiQueue> midi_queue;

  int32_t voices_in_use = 0;
  int32_t last_keyboard_key = -1;
  int32_t held_keys = 0;
  bool key_down[128] = {};
  bool keys_cleared = true;
  engine_voice voices[kVoices];

  // Render smoothing steps and state.
  double mod_step = 0.0001;
  double volume_step = 0.0001;
  double stroke_step = 0.0001;
  double pickup_step = 0.0001;
  double fade_step = 0.005;
  double bend_offset = 0;
  bool velocity_lights[10] = {};
  double block_peak = 0;
  double output_hold = 0;

  double mute_gain = 10.0;
  double string_gain[7] = {};
  double master_gain = 0.125;
  bool octave_down_bend = true;

 private:
  bool LoadIndexFile();
  // Frees and loads the arrays of the given sample files, as LoadStringSamples does for each.
  void LoadStrings(std::span<const int> strings, int first_fret, int last_fret);
  // Adds to the queue under the worker's lock.
  void QueueMessage(const IMidiMsg& msg);
  int NextRandom();
  int32_t ReadClock();
  // The stages of ProcessNoteMsg. A note-on starts a voice (false when the note is not played),
  // any other note message ends the oldest held voice of its key.
  bool StartNote(const IMidiMsg& msg, bool immediate_release);
  void EndNote(const IMidiMsg& msg);
  // The note slot at this index of the selected instrument's note map; null when none is assigned.
  note_slot* PlayableSlot(int slot_index);
  // The voice a new note takes: a free one, else one not held, else the oldest; over the
  // polyphony, the oldest held note is released first.
  engine_voice& TakeVoice();
  // Level and effective velocity from the velocity map, the pedal's mute and the string.
  void SetNoteLevel(engine_voice& v, int velocity, int block_string);
  // Where in the recording the note starts, by velocity and attack.
  void SetStartOffset(engine_voice& v, int velocity);
  // The recordings of the two pickups' stroke pairs, the damping and the harmonic.
  void ChooseRecords(engine_voice& v, note_slot& s);
  struct voice_plan;
  struct block_smoothing;
  void PlanVoice(const engine_voice& v, voice_plan& plan);
  // Renders one voice for one frame; returns its output.
  double VoiceFrame(engine_voice& v, const voice_plan& plan, block_smoothing& smoothing);
  // Fills lane for a steady run of the voice through the next frames frames: true when no
  // recording starts, ends or runs out under it and nothing engine-wide moves.
  bool PlanRun(const engine_voice& v, const voice_plan& plan, const block_smoothing& smoothing, int frames,
               run_lane& lane);
  // Takes the state a run stepped back into its voice.
  static void FinishRun(engine_voice& v, const run_lane& lane, int frames);
  // The settled block: each voice through the whole block, steady ones in runs.
  void RenderSettled(int live, block_smoothing& smoothing, double* left, int frames);
  // The stages of RenderBlock, in their order.
  void QueueKeyboardNotes();
  void PlayDueNotes(int frames);
  void MixVoices(double* left, double* right, int frames);
  void RemoveSilentVoices(int live);
  void ClearHeldKeys();
  void ShowLevels();
  std::unique_ptr<voice_plan[]> plans;
  uint32_t rand_seed = 1;
  // The live record set changed to empty: free the bank so the next engine reads it again.
  void ReleaseBankIfLast();
  // A rebuild the audio thread could not run (bank busy); the next blocks retry it.
  std::atomic<bool> note_map_rebuild_pending{false};
  // This engine's render window over the shared sample arrays (see sample_bank.h): moved by the
  // render only, read by whichever thread retires arrays.
  sample_reader sample_reads;
  // The rebuild itself, with the bank lock held.
  void RebuildNoteMapLocked(bool load_samples);
  // Start of a block: finishes a rebuild left pending, if the bank lock is free now.
  void CompletePendingRebuild();
};
