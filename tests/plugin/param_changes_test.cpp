// Parameter changes: from parameter values to engine settings, presets and controller assignments.
#include <cmath>
#include <functional>

#include "clock.h"
#include "identity.h"
#include "parameter_table.h"
#include "plugin_fixture.h"

namespace {

void set(varnix& plug, int idx, double value) {
  plug.GetParam(idx)->Set(value);
  plug.OnParamChange(idx);
}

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
  auto rebuilt = [&](double value) {
    plug->voices[0].amplitude = 0.5;  // a rebuild resets every voice
    set(*plug, kNeckPosition3, value);
    return plug->voices[0].amplitude == 0;
  };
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
  EXPECT_FALSE(plug->cc64_mute);
  set(*plug, kMuteNotes, 0);  // unchanged: no toggle
  EXPECT_FALSE(plug->cc64_mute);

  plug->sustain_held = true;
  set(*plug, kMuteBehavior, 1);
  EXPECT_EQ(plug->mute_behavior, 1);
  EXPECT_FALSE(plug->sustain_held);

  EXPECT_EQ(plug->pickup_b, 5);
  set(*plug, kSelectedPickup, 4);
  EXPECT_EQ(plug->pickup_a, 1);
  EXPECT_EQ(plug->pickup_b, 1);
  EXPECT_TRUE(plug->instance->group_in_use[0]);
  EXPECT_FALSE(plug->instance->group_in_use[4]);
}

TEST_F(PluginTest, SelectedInstrumentIsClampedToTheBank) {
  {
    auto none = Make();
    set(*none, kSelectedInstrument, 20);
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
