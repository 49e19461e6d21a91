// Construction and destruction of the engine, and the download state it gives access to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "download_state.h"
#include "test_engine.h"

TEST(Lifetime, ConstructionSetsTheEngineStartingState) {
  test_engine e;
  EXPECT_EQ(e.note_counter, 1000);
  EXPECT_EQ(e.picking_behaviour, 1);
  EXPECT_TRUE(e.ui_animations);
  EXPECT_EQ(e.format_kind, 1);
  EXPECT_EQ(e.recording_rate, 96000);
  EXPECT_EQ(e.mute_gain, 10.0);
  EXPECT_EQ(e.string_gain[3], 6.2);
  EXPECT_EQ(e.master_gain, 0.125);
  EXPECT_TRUE(e.octave_down_bend);
  EXPECT_EQ(e.pitch_bend, 0.5);
  EXPECT_EQ(e.last_keyboard_key, -1);
  EXPECT_TRUE(e.keys_cleared);
  EXPECT_TRUE(e.note_map_stale);
  EXPECT_EQ(e.harmonic_weights[2][0], 0);
  EXPECT_EQ(e.harmonic_weights[2][1], 1);
  EXPECT_EQ(e.stroke_time[5], e.clock_ms);
  ASSERT_NE(e.midi_queue, nullptr);
  EXPECT_EQ(e.midi_queue->GetSize(), 16384);
  EXPECT_EQ(e.data_path[0], '\0');
  for (const engine_voice& v : e.voices) {
    EXPECT_EQ(v.age, 1000);
    EXPECT_EQ(v.release_factor, 0.99);
    EXPECT_EQ(v.velocity_gain, 1);
    EXPECT_EQ(v.damp_weight_inv, 1);
    EXPECT_EQ(v.slot, nullptr);
  }
  ASSERT_NE(e.instance, nullptr);
  EXPECT_TRUE(e.instance->instrument_in_use[0]);
  EXPECT_FALSE(e.instance->group_in_use[0]);
}

TEST(Lifetime, DestroyingWaitsForARunningWorkerOnly) {
  using clock = std::chrono::steady_clock;
  auto destroy_ms = [](bool start) {
    auto e = std::make_unique<test_engine>();
    if (start) {
      e->worker.Start();
      e->worker.Start();  // once only
      EXPECT_TRUE(e->worker.IsStarted());
    }
    auto t0 = clock::now();
    e.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count();
  };
  EXPECT_LT(destroy_ms(false), 150);
  EXPECT_GE(destroy_ms(true), 200);
}

TEST(Lifetime, ResetVoicesSilencesEveryVoiceAndCentresTheWheels) {
  test_engine e;
  e.voices_in_use = 3;
  e.voices[1].amplitude = 0.5;
  e.voices[1].active = true;
  e.voices[1].stroke = 1;
  e.pitch_bend = 0.9;
  e.mod_wheel = 0.4;
  e.ResetVoices();
  EXPECT_EQ(e.voices[1].amplitude, 0);
  EXPECT_FALSE(e.voices[1].active);
  EXPECT_EQ(e.voices[1].release_factor, 0);
  EXPECT_EQ(e.voices[1].stroke, 1);  // not among the reset fields
  EXPECT_EQ(e.voices_in_use, 3);
  EXPECT_EQ(e.pitch_bend, 0.5);
  EXPECT_EQ(e.mod_wheel, 0);
}

TEST(DownloadState, StatusDrivesTheStopFlagAndMessagesAreBounded) {
  test_engine e;
  for (int status : {0, 1, 2, 3, 4}) {
    e.SetStatus(status);
    EXPECT_EQ(e.GetStatus(), status);
    EXPECT_EQ(e.IsStopRequested(), status != 2 && status != 3) << status;
  }
  std::string longer(6000, 'm');
  e.SetMessage(longer.c_str());
  EXPECT_EQ(std::strlen(e.GetMessage()), 4999u);
  e.SetMessage(nullptr);
  EXPECT_STREQ(e.GetMessage(), "");
  e.SetValue(false);
  EXPECT_FALSE(e.GetValue());
  e.SetValue(true);
  e.SetStatus(0);
}
