// Parameter changes: from parameter values to engine settings, presets and controller assignments.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "clock.h"
#include "identity.h"
#include "parameter_table.h"
#include "plugin_fixture.h"

namespace {

// Does what a host does: stores the value in the parameter, then runs the change handler for that
// index, which reads it back from there.
void set(varnix& plug, int idx, double value) {
  plug.GetParam(idx)->Set(value);
  plug.OnParamChange(idx);
}

// A MIDI-learn page whose two answers the test sets directly; learned holds the last controller
// handed to ApplyLearnedCC, -1 for none.
struct fake_page : midi_learn_page {
  bool open = false, armed = false;
  int learned = -1;
  bool IsPageOpen() override { return open; }
  bool HasArmedField() override { return armed; }
  void ApplyLearnedCC(int controller, bool) override { learned = controller; }
};

}  // namespace

TEST_F(PluginTest, PlainSettingsTable) {
  auto plug = Make();
  struct row {
    int idx;
    double value;
    std::function<double(varnix&)> field;
    double expected;
  };
  // Worked values: percentages become fractions (Pickup Control 30 gives 0.3 and its complement
  // 0.7), Attack 70.1 gives 0.7, Detune 2.5 gives 3, Fine Tune -0.5 gives -1, Pinch Harmonic Fifth
  // 40 splits 0.4 and 0.6, and Performance Mode 1 turns animations off.
  const row rows[] = {
      {kVolumeControl, 80, [](varnix& p) { return p.volume_target; }, 80},
      {kPickupControl, 30, [](varnix& p) { return p.pickup_mix_target; }, 0.3},
      {kPickupControl, 30, [](varnix& p) { return p.pickup_mix_inv; }, 0.7},
      {kMicControl, 100, [](varnix& p) { return p.stroke_mix_inv; }, 0},
      {kNoteAttack, 70.1, [](varnix& p) { return p.attack; }, 0.7},
      {kNoteAttackHeader, 1, [](varnix& p) { return p.attack_header; }, 1},
      {kNoteDetune, 2.5, [](varnix& p) { return p.detune; }, 3},
      {kFineTune, -0.5, [](varnix& p) { return p.fine_tune; }, -1},
      {kPitchBenderInterval, 12, [](varnix& p) { return p.bend_interval; }, 12},
      {kPitchBendLastNotes, 3, [](varnix& p) { return p.bend_last_notes; }, 3},
      {kModLastNotes, 5, [](varnix& p) { return p.mod_last_notes; }, 5},
      {kLinkModAndBend, 1, [](varnix& p) { return p.link_mod_and_bend; }, 1},
      {kDampingForce, 49, [](varnix& p) { return p.damping_force; }, 49},
      {kPinchHarmonicFifth, 40, [](varnix& p) { return p.harmonic_weights[2][0]; }, 0.4},
      {kPinchHarmonicFifth, 40, [](varnix& p) { return p.harmonic_weights[2][1]; }, 0.6},
      {kPinchHarmonicDefault, 3, [](varnix& p) { return p.harmonic_weights[5][0]; }, 1.0},
      {kPolyphony, 12, [](varnix& p) { return p.polyphony; }, 12},
      {kPerformanceMode, 1, [](varnix& p) { return p.ui_animations; }, 0},
      {kPitchBenderBehaviour, 0, [](varnix& p) { return p.bender_behaviour; }, 0},
      {kRigDrive, 77, [](varnix& p) { return p.GetParam(kRigDrive)->Value(); }, 77},  // stored only
  };
  for (const row& r : rows) {
    // events records what is sent to the host; clearing it before each row shows a plain setting
    // sends nothing.
    plug->events.clear();
    set(*plug, r.idx, r.value);
    EXPECT_NEAR(r.field(*plug), r.expected, 1e-12) << parameter_def(r.idx).name;
    EXPECT_TRUE(plug->events.empty()) << parameter_def(r.idx).name;  // no host notification
  }
}

TEST_F(PluginTest, NeckPositionRebuildsOnlyOnChangeOrWhenForced) {
  InstallInstrument(25, 2000);
  auto plug = Make();
  ASSERT_GT(plug->assigned_slots[0], 0);
  // A rebuild resets every voice, so an amplitude set beforehand and found zero afterwards shows
  // one happened.
  auto rebuilt = [&](double value) {
    plug->voices[0].amplitude = 0.5;  // a rebuild resets every voice
    set(*plug, kNeckPosition3, value);
    return plug->voices[0].amplitude == 0;
  };
  // 2 is a change and rebuilds; 2 again does not; neck_changed forces a rebuild and is cleared by
  // it; 2.4 is taken as the same fret, so nothing is rebuilt.
  EXPECT_TRUE(rebuilt(2));
  EXPECT_EQ(plug->neck_fret[3], 2);
  EXPECT_FALSE(rebuilt(2));
  plug->neck_changed = true;
  EXPECT_TRUE(rebuilt(2));
  EXPECT_FALSE(plug->neck_changed);
  EXPECT_FALSE(rebuilt(2.4));
}

TEST_F(PluginTest, HarmonicMixLimitsFollowEachOther) {
  auto plug = Make();
  set(*plug, kMinHarmonicMix, 30);
  EXPECT_DOUBLE_EQ(plug->mod_min, 0.3);
  // A minimum of 30 raises the maximum's lower normalized limit to 0.45, so SetNormalized(0.4)
  // under it is refused; a maximum of 60 then caps the minimum's upper limit at 0.45.
  EXPECT_DOUBLE_EQ(plug->GetParam(kMaxHarmonicMix)->NormalizedLower(), 0.45);
  plug->GetParam(kMaxHarmonicMix)->SetNormalized(0.4);
  EXPECT_EQ(plug->GetParam(kMaxHarmonicMix)->Value(), 100);  // ignored
  set(*plug, kMaxHarmonicMix, 60);
  EXPECT_DOUBLE_EQ(plug->mod_max, 0.6);
  EXPECT_DOUBLE_EQ(plug->GetParam(kMinHarmonicMix)->NormalizedUpper(), 0.45);
  EXPECT_TRUE(plug->GetParam(kMinHarmonicMix)->LimitsEnabled());
}

TEST_F(PluginTest, GainAndVelocityMapSwitchToTheCustomVelocityPresetAndKeepTheNewValue) {
  auto plug = Make();
  // Touching Gain moves the velocity preset from 3 to the custom 7; choosing preset 4 loads its
  // gain and map; editing one map entry returns to 7 but keeps gain 0.9.
  EXPECT_EQ(plug->preset_velocity, 3);
  set(*plug, kGain, 80);
  EXPECT_EQ(plug->preset_velocity, 7);
  EXPECT_DOUBLE_EQ(plug->gain, 0.8);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 80);
  EXPECT_EQ(plug->GetParam(kVelocityPreset)->Value(), 7);  // the parameter follows the engine
  set(*plug, kVelocityPreset, 4);
  EXPECT_DOUBLE_EQ(plug->gain, 0.9);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 90);
  EXPECT_EQ(plug->GetParam(kVelocityMap9)->Value(), 50);
  set(*plug, kVelocityMap4, 55);
  EXPECT_EQ(plug->preset_velocity, 7);
  EXPECT_DOUBLE_EQ(plug->velocity_map[4], 0.55);
  EXPECT_DOUBLE_EQ(plug->gain, 0.9);
  EXPECT_EQ(plug->GetParam(kVelocityMap4)->Value(), 55);
}

TEST_F(PluginTest, MuteParametersAndPickups) {
  auto plug = Make();
  EXPECT_FALSE(plug->cc64_mute);
  set(*plug, kMuteNotes, 1);
  EXPECT_TRUE(plug->reversed_sustain);
  EXPECT_TRUE(plug->cc64_mute);  // toggled
  set(*plug, kMuteNotes, 0);
  // Mute Notes toggles cc64_mute only when its value changes, so 0 set twice leaves it off.
  EXPECT_FALSE(plug->cc64_mute);
  set(*plug, kMuteNotes, 0);  // unchanged: no toggle
  EXPECT_FALSE(plug->cc64_mute);

  plug->sustain_held = true;
  set(*plug, kMuteBehavior, 1);
  EXPECT_EQ(plug->mute_behavior, 1);
  // A change of mute behaviour also drops a held sustain.
  EXPECT_FALSE(plug->sustain_held);

  // "Selected Pickup" leaves the two selections (first and fifth pickup) and marks their groups.
  EXPECT_EQ(plug->pickup_b, 5);
  // Cleared first so the check sees only the groups this set marks, indices 0 and 4 for the first
  // and fifth pickups.
  std::fill(std::begin(plug->instance->group_in_use), std::end(plug->instance->group_in_use), false);
  set(*plug, kSelectedPickup, 4);
  EXPECT_EQ(plug->pickup_a, 1);
  EXPECT_EQ(plug->pickup_b, 5);
  const bool groups[5] = {true, false, false, false, true};
  for (int g = 0; g < 5; ++g) EXPECT_EQ(plug->instance->group_in_use[g], groups[g]) << g;
}

TEST_F(PluginTest, PickupControlCrossfadesTheFirstAndFifthPickupAfterPresetAndStateRestore) {
  // Constant records: every sample is the record's own tag, so the output names the pickup heard.
  std::string base = root + "instrument";
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path", base));
  instrument_spec spec;
  spec.frets = 3;
  spec.sample_count = 4000;
  spec.kind = instrument_spec::content::constant;
  ASSERT_TRUE(write_instrument(base + "/DATA/", spec));
  auto plug = Make();
  plug->SetSampleRate(48000);
  plug->Reset();
  ByteChunk saved;
  ASSERT_TRUE(plug->SerializeState(saved));

  // Plays key 40 with "Pickup Control" at the value; returns the first frames and the voice's records.
  auto play = [&](double pickup_control, const sample_record** a, const sample_record** b) {
    set(*plug, kNoteDetune, 0);
    set(*plug, kPickingBehaviour, 1);  // down strokes only
    set(*plug, kPickupControl, pickup_control);
    // The glides of pickup and volume take thousands of frames and are not what is measured.
    plug->pickup_mix_current = plug->pickup_mix_target;
    plug->volume_current = plug->volume_target;
    // Resets the voices so voices[0] is the new note; the note-on at offset 0 lands in the second
    // 256-frame block, whose left channel is returned.
    plug->ResetVoices();
    std::vector<double> left(256), right(256);
    double* outs[2] = {left.data(), right.data()};
    plug->ProcessDoubleReplacing(nullptr, outs, 256);
    IMidiMsg on(0, 0x90, 40, 127);
    plug->ProcessMidiMsg(&on);
    plug->ProcessDoubleReplacing(nullptr, outs, 256);
    const engine_voice& v = plug->voices[0];
    EXPECT_EQ(v.note, 40);
    *a = v.slot ? v.slot->records[0] : nullptr;
    *b = v.slot ? v.slot->records[6] : nullptr;
    return left;
  };

  struct restore {
    const char* what;
    std::function<void()> run;
  };
  const restore restores[] = {
      {"after construction", [] {}},
      {"after a preset restore", [&] { ASSERT_TRUE(plug->RestorePreset(3)); }},
      {"after a state restore", [&] { ASSERT_EQ(plug->UnserializeState(saved, 0), 2200); }},
  };
  for (const restore& r : restores) {
    SCOPED_TRACE(r.what);
    r.run();
    EXPECT_EQ(plug->pickup_a, 1);
    EXPECT_EQ(plug->pickup_b, 5);
    const sample_record *a0, *b0, *a100, *b100;
    const std::vector<double> at0 = play(0, &a0, &b0);
    const std::vector<double> at100 = play(100, &a100, &b100);
    EXPECT_NE(at0, at100);  // the two ends of the crossfade sound different
    // Both ends use the same two records, 0 and 6 of the voice's slot, found at indices 0 and 68
    // of the position block.
    ASSERT_TRUE(a0 && b0 && a100 == a0 && b100 == b0);
    const position_block* block = plug->voices[0].slot->block;
    EXPECT_EQ(a0, &block->records[0]);   // first pickup, down stroke
    EXPECT_EQ(b0, &block->records[68]);  // fifth pickup, down stroke
    const double tag_a = a0->data[0], tag_b = b0->data[0];
    ASSERT_NE(tag_a, tag_b);
    // 0 plays the fifth pickup, 100 the first: the same note scaled by the two tags.
    ASSERT_GT(std::fabs(at0[100]), 1e-6);
    // Each record is constant, so each end is one shape scaled by one tag: at0 ∝ tag_b and at100 ∝
    // tag_a, hence at100 × tag_b equals at0 × tag_a.
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(at100[i] * tag_b, at0[i] * tag_a, 1e-12) << i;
  }
}

TEST_F(PluginTest, SelectedInstrumentIsClampedToTheBank) {
  {
    auto none = Make();
    set(*none, kSelectedInstrument, 20);
    // With no bank installed the selection stays 0; with three instruments, 20 clamps to the last
    // index, 2, which alone is marked in use and has its samples loaded.
    EXPECT_EQ(none->selected_instrument, 0);
  }
  process_download_state().SetStatus(0);
  std::string base = root + "instrument";
  registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path", base);
  instrument_spec spec;
  spec.instruments = 3;
  spec.frets = 2;
  spec.sample_count = 100;
  ASSERT_TRUE(write_instrument(base + "/DATA/", spec));
  auto plug = Make();
  set(*plug, kSelectedInstrument, 20);
  EXPECT_EQ(plug->selected_instrument, 2);
  EXPECT_TRUE(plug->instance->instrument_in_use[2]);
  EXPECT_FALSE(plug->instance->instrument_in_use[0]);
  EXPECT_NE(process_bank().sample_bank[2].blocks[0][0].records[0].data, nullptr);
}

TEST_F(PluginTest, ControllerNumberParametersAssignControllers) {
  auto plug = Make(varnix_identity::kFormatStandalone);
  set(*plug, 92, 40);  // "MIDI CC: Note Detune"
  // 40 maps controller 40 to Note Detune; moving to 112 clears 40, so one controller drives a
  // target at a time; 150 is past the table, and parameter 83 has no target, so both change
  // nothing.
  EXPECT_EQ(plug->mCCMap[40], kNoteDetune);
  EXPECT_EQ(plug->mCCMap[15], -1);
  set(*plug, 92, 112);  // within what the MIDI CC page offers: taken
  EXPECT_EQ(plug->mCCMap[112], kNoteDetune);
  EXPECT_EQ(plug->mCCMap[40], -1);
  set(*plug, 92, 150);  // beyond any controller: nothing
  EXPECT_EQ(plug->mCCMap[112], kNoteDetune);
  set(*plug, 83, 50);  // no target: nothing
  EXPECT_EQ(plug->mCCMap[50], -1);

  // A replay with the defaults leaves controller 0 with the last of its claimants, 149.
  plug->OnParamReset();
  EXPECT_EQ(plug->mCCMap[0], 72);
}

TEST_F(PluginTest, RefusedControllerNumberShowsTheControllerThatDrivesTheTarget) {
  auto plug = Make(varnix_identity::kFormatVST3);
  auto map = [&] { return std::vector<int>(std::begin(plug->mCCMap), std::end(plug->mCCMap)); };
  struct row {
    const char* what;
    int param;
    double value;
    double shown;
    bool refused;  // the controller is one of the host's fixed entries (1, 64, 66)
  };
  const row rows[] = {
      {"Note Detune to the pedal", 92, 64, 15, true},
      {"Note Detune to the mod wheel", 92, 1, 15, true},
      {"Volume Control to controller 66", 82, 66, 16, true},
      {"Note Detune to a free controller", 92, 40, 40, false},
      {"Note Detune to the pedal again", 92, 64, 40, true},
      {"UI Preset, which no controller drives, keeps its value", 113, 64, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // cc_param_target names what a controller-number parameter drives; a refused number leaves the
    // map alone and sets the parameter back to the controller that drives the target, 15 at first
    // and 40 once a free one was taken.
    const int target = cc_param_target(r.param);
    const std::vector<int> before = map();
    set(*plug, r.param, r.value);
    EXPECT_EQ(plug->GetParam(r.param)->Value(), r.shown);
    if (r.refused) {
      EXPECT_EQ(map(), before);
    }
    // The number shown is the controller that drives the target, when one does.
    const bool driven = std::find(before.begin(), before.begin() + 128, target) != before.begin() + 128;
    if (driven || !r.refused) {
      EXPECT_EQ(plug->mCCMap[static_cast<size_t>(r.shown)], target);
    }
  }
  // The host's entries stayed where they were.
  EXPECT_EQ(plug->mCCMap[64], varnix_identity::kHostIdSustain);
  EXPECT_EQ(plug->mCCMap[1], varnix_identity::kHostIdModWheel);
}

TEST_F(PluginTest, LearnProxiesFeedTheArmedFieldOnly) {
  auto plug = Make();
  fake_page page;
  plug->midi_page = &page;
  set(*plug, 162, 0);
  EXPECT_EQ(page.learned, -1);
  page.open = true;
  set(*plug, 162, 0);
  EXPECT_EQ(page.learned, -1);
  page.armed = true;
  set(*plug, 162, 0);
  EXPECT_EQ(page.learned, 7);
  EXPECT_TRUE(plug->IsMidiLearnActive());
  // Detached before page leaves scope at the end of the test.
  plug->midi_page = nullptr;
}

TEST_F(PluginTest, UIPresetLoadsTheFactoryPresetAndTellsTheHost) {
  auto plug = Make();
  plug->events.clear();
  set(*plug, kUIPreset, 4);
  EXPECT_EQ(plug->preset_global, 4);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 4);
  EXPECT_EQ(plug->GetParam(kPolyphony)->Value(), 6);
  EXPECT_EQ(plug->polyphony, 6);
  EXPECT_EQ(plug->worker.demo_song_index, 4);
  bool began = false, ended = false;
  for (const auto& e : plug->events) {
    began |= e.what == IPlugRecording::event::begin_edit && e.idx == kUIPreset;
    ended |= e.what == IPlugRecording::event::end_edit && e.idx == kUIPreset;
  }
  EXPECT_TRUE(began && ended);
  plug->events.clear();
  set(*plug, kUIPreset, 4);
  EXPECT_TRUE(plug->events.empty());
}

TEST_F(PluginTest, DemoSongStopShowsZeroEverywhere) {
  auto plug = Make();
  set(*plug, kPlayDemoSong, 1);
  EXPECT_TRUE(plug->worker.demo_playing);
  EXPECT_TRUE(plug->demo_song_on);
  plug->events.clear();
  set(*plug, kMuteNotes, 1);  // stops the song on the way
  EXPECT_FALSE(plug->worker.demo_playing);
  EXPECT_FALSE(plug->demo_song_on);
  EXPECT_EQ(plug->GetParam(kPlayDemoSong)->Value(), 0);
  ASSERT_FALSE(plug->events.empty());
  EXPECT_EQ(plug->events[1].idx, kPlayDemoSong);
  EXPECT_EQ(plug->events[1].normalized, 0);
}

TEST_F(PluginTest, PresetChangeFromTheAudioThreadLeavesTheSongToTheWorker) {
  auto plug = Make();
  {
    // Inside this scope the thread counts as the audio thread, so the song change is left to the
    // worker, which the loop below polls under its lock for up to 100 × 10 ms.
    varnix::audio_thread_scope audio;
    EXPECT_TRUE(plug->RestorePreset(3));
  }
  EXPECT_EQ(plug->preset_global, 3);
  // The worker picks the song up on its next pass.
  auto song = [&] {
    critical_section_guard g(plug->worker.lock);
    return plug->worker.demo_song_index;
  };
  for (int i = 0; i < 100 && song() != 3; ++i) sleep_ms(10);
  EXPECT_EQ(song(), 3);
}

TEST_F(PluginTest, DemoSongSwitchedOffFromTheAudioThreadStopsItsVoicesAndItsMute) {
  InstallInstrument();
  auto plug = Make();
  set(*plug, kPlayDemoSong, 1);
  ASSERT_TRUE(plug->worker.demo_playing);
  // The song mutes and plays a note.
  plug->cc64_mute = true;
  IMidiMsg on(0, 0x90, 60, 100);
  plug->ProcessNoteMsg(&on, false);
  ASSERT_GT(plug->voices_in_use, 0);
  {
    varnix::audio_thread_scope audio;
    set(*plug, kPlayDemoSong, 0);
  }
  EXPECT_FALSE(plug->worker.demo_playing);
  EXPECT_FALSE(plug->cc64_mute);
  for (const engine_voice& v : plug->voices) {
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.amplitude, 0);
  }
}
