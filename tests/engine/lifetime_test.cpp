// Construction and destruction of the engine, and the download state it gives access to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "IPlugBase.h"
#include "download_state.h"
#include "test_engine.h"

namespace {
// An instance a host keeps in a global of its own: built long before the engine's
// process-wide state, so at exit() its destructor runs after the engine's statics would have.
std::unique_ptr<test_engine> host_global_instance;

// Plays and changes pickups, so the reclaimer has seen the instance read and retire arrays.
void hold_an_instance_and_exit(const std::string& folder) {
  host_global_instance = std::make_unique<test_engine>(folder);
  test_engine& e = *host_global_instance;
  e.LoadInstrumentIndex();
  IMidiMsg on(0, 0x90, 45, 100);
  e.ProcessNoteMsg(&on, false);
  double left[256], right[256];
  double* outs[2] = {left, right};
  {
    IPlugBase::audio_thread_scope audio;
    e.RenderBlock(nullptr, outs, 256);
  }
  e.pickup_a = e.pickup_b = 1;  // frees group 5 through the reclaimer
  e.ReloadInstrument(true);
  std::exit(process_bank().Loaded() ? 0 : 3);
}

// An instance a host never destroys: still reachable from a global when the process ends.
test_engine* host_kept_instance = nullptr;

void keep_an_instance_and_exit(const std::string& folder) {
  host_kept_instance = new test_engine(folder);
  host_kept_instance->LoadInstrumentIndex();
  std::exit(process_bank().Loaded() ? 0 : 3);
}
}  // namespace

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
  // The rest of the teardown (the usage record, the instance table) costs the same either way and
  // is slow under a sanitizer on a loaded machine: the 200 ms pause shows as the difference of
  // the quickest of a few tries each, which the machine's load can only lengthen.
  long long idle = LLONG_MAX, running = LLONG_MAX;
  for (int k = 0; k < 3; ++k) {
    idle = std::min<long long>(idle, destroy_ms(false));
    running = std::min<long long>(running, destroy_ms(true));
  }
  EXPECT_GE(running, 200);
  EXPECT_GE(running - idle, 150) << "idle " << idle << " ms, running " << running << " ms";
}

// Scanners and crash handlers leave by exit() with instances still held: the instance then goes
// during static destruction and must find the bank, the instance table and the reclaimer of
// retired arrays intact (ASan reads freed memory otherwise), and leave nothing allocated.
TEST(LifetimeDeathTest, AnInstanceDestroyedAtExitFindsTheProcessWideStateIntact) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  instrument_folder folder(small_spec(2, 20000));
  EXPECT_EXIT(hold_an_instance_and_exit(folder.path()), ::testing::ExitedWithCode(0), "");
}

// A host may end with an instance still alive. Everything it holds is still reachable then, so
// LeakSanitizer (on in the address build) must find nothing leaked when the process ends,
// the sample slabs included.
TEST(LifetimeDeathTest, AnInstanceAliveAtExitLeaksNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  instrument_folder folder(small_spec(2, 20000));
  EXPECT_EXIT(keep_an_instance_and_exit(folder.path()), ::testing::ExitedWithCode(0), "");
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
