// The worker and the demo-song player inside a plug-in object: the song files in its data
// folder, controllers mapped to parameters, the lock order against the render, the transport
// hooks and a prompt destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "IvandrilMeterControl.h"
#include "parameter_table.h"
#include "plugin/plugin_fixture.h"
#include "smf_writer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct closed_page : midi_learn_page {
  bool IsPageOpen() override { return false; }
  bool HasArmedField() override { return false; }
  void ApplyLearnedCC(int, bool) override {}
};

// Learnt controllers reach their parameters only through a closed MIDI CC page: lends the
// engine one while the editor has none.
class page_for : public closed_page {
 public:
  explicit page_for(varnix& plug) : plug(plug), lent(!plug.midi_page) {
    if (lent) plug.midi_page = this;
  }
  ~page_for() override {
    if (lent) plug.midi_page = nullptr;
  }

 private:
  varnix& plug;
  bool lent;
};

// Sits between the player and the plug-in and counts what passes.
class counting_callback : public demo_song_callback {
 public:
  explicit counting_callback(demo_song_callback* inner) : inner(inner) {}
  void SendMidi(IMidiMsg* msg) override {
    ++sent;
    inner->SendMidi(msg);
  }
  void ResetPlayControl() override { inner->ResetPlayControl(); }
  const char* GetDataPath() override { return inner->GetDataPath(); }
  void SaveMuteState() override { inner->SaveMuteState(); }
  void RestoreMuteState() override { inner->RestoreMuteState(); }
  bool IsSustainReversed() override { return inner->IsSustainReversed(); }
  void StopAllVoices() override { inner->StopAllVoices(); }
  std::atomic<int> sent{0};

 private:
  demo_song_callback* inner;
};

void set(varnix& plug, int idx, double value) {
  plug.GetParam(idx)->Set(value);
  plug.OnParamChange(idx);
}

double param(varnix& plug, int idx) {
  critical_section_guard g(plug.mMutex);
  return plug.GetParam(idx)->Value();
}

// Fails loudly instead of hanging when work does not finish (a deadlock).
void finish_or_abort(std::future<void>& f, const char* what) {
  if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not finish: deadlock\n", what);
    std::abort();
  }
  f.get();
}

class DemoSongPluginTest : public PluginTest {
 protected:
  // A data folder of its own, named by the settings key, without instrument files.
  std::string DataFolder() {
    std::string base = root + "instrument";
    EXPECT_TRUE(registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path", base));
    std::filesystem::create_directories(base + "/DATA");
    return base + "/DATA/";
  }
};

}  // namespace

TEST_F(DemoSongPluginTest, TheConstructorLoadsSongZeroAndTheCustomPresetPlaysSongTwelve) {
  const std::string data = DataFolder();
  write_bytes(data + "preset-00.mid", smf_file({{{0, {0x90, 60, 100}}, {250, {0x80, 60, 0}}}}));
  // Song twelve sets "Volume Control" (controller 16) to its top.
  write_bytes(data + "preset-12.mid", smf_file({{{0, {0xB0, 16, 127}}}}));
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  page_for page(*plug);
  {
    critical_section_guard g(plug->worker.lock);
    EXPECT_EQ(plug->worker.demo_song_index, 0);
    ASSERT_EQ(plug->worker.demo_song.Track(0).size(), 3u);
    EXPECT_EQ(plug->worker.demo_song.Track(0)[1].tick, 250);
  }
  EXPECT_FALSE(plug->worker.demo_playing);

  set(*plug, kUIPreset, 3);   // no song file: song zero stays
  set(*plug, kUIPreset, 13);  // the custom preset
  {
    critical_section_guard g(plug->worker.lock);
    EXPECT_EQ(plug->worker.demo_song_index, 13);
    ASSERT_FALSE(plug->worker.demo_song.Track(0).empty());
    EXPECT_EQ(plug->worker.demo_song.Track(0)[0].data[1], 16);
  }
  set(*plug, kVolumeControl, 20);
  set(*plug, kPlayDemoSong, 1);
  const auto start = steady_clock::now();
  while (param(*plug, kVolumeControl) != 100 && steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(param(*plug, kVolumeControl), 100);
  set(*plug, kPlayDemoSong, 0);
}

TEST_F(DemoSongPluginTest, MappedControllersPlayWhileTheRenderTakesBothLocks) {
  const std::string data = DataFolder();
  // Controllers of the factory map: 16 volume, 14 attack, 15 detune, 21 damping force.
  std::vector<smf_event> events;
  for (int v : {10, 90, 40, 127, 0, 70})
    for (int cc : {16, 14, 15, 21}) events.push_back({0, {0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(v)}});
  write_bytes(data + "preset-00.mid", smf_file({events}));
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  page_for page(*plug);
  counting_callback counter(plug->worker.demo_callback);
  plug->worker.demo_callback = &counter;
  const double volume_before = param(*plug, kVolumeControl);

  std::atomic<bool> done{false};
  std::atomic<int> render_rounds{0};
  // The host's processing: the plug-in lock, then the worker's lock inside it.
  auto render = std::async(std::launch::async, [&] {
    double left[64], right[64];
    double* outs[2] = {left, right};
    while (!done) {
      plug->Reset();
      critical_section_guard g(plug->mMutex);
      varnix::audio_thread_scope audio;
      plug->ProcessDoubleReplacing(nullptr, outs, 64);
      ++render_rounds;
    }
  });

  // Thousands of player passes back to back.
  auto player = std::async(std::launch::async, [&] {
    for (int pass = 0; pass < 4000; ++pass) plug->worker.PlayerStep();
  });
  finish_or_abort(player, "player passes");
  const int direct = counter.sent;
  EXPECT_GT(direct, 3000);  // every pass but the one in 25 that starts the song over

  // And the worker itself playing, with its 2 ms passes.
  set(*plug, kPlayDemoSong, 1);
  auto playing = std::async(std::launch::async, [&] {
    while (counter.sent < direct + 300) std::this_thread::sleep_for(milliseconds(5));
  });
  finish_or_abort(playing, "worker passes");
  set(*plug, kPlayDemoSong, 0);
  EXPECT_FALSE(plug->worker.demo_playing);

  done = true;
  finish_or_abort(render, "render");
  EXPECT_GT(render_rounds, 0);
  // The song's controllers reached the parameters.
  EXPECT_NE(param(*plug, kVolumeControl), volume_before);
  plug->worker.demo_callback = static_cast<demo_song_callback*>(plug.get());
}

TEST_F(DemoSongPluginTest, AHostStopGivesFiveStopHooksEachRestoringTheMute) {
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  plug->worker.StopAndJoin();  // the test runs the passes itself
  IvandrilMeterControl* editor_meter = plug->worker.meter_control;
  IvandrilMeterControl meter(plug.get(), 0, 0, IBitmap(), IBitmap());
  plug->worker.meter_control = &meter;

  plug->host_time.mTransportIsRunning = true;
  plug->cc64_mute = true;
  plug->worker.RunPass();
  EXPECT_TRUE(plug->host_playing);
  EXPECT_TRUE(plug->saved_mute);

  plug->host_time.mTransportIsRunning = false;
  std::string restored;
  for (int pass = 0; pass < 7; ++pass) {
    plug->cc64_mute = true;  // the pedal comes down again between passes
    plug->worker.RunPass();
    restored += plug->cc64_mute ? '-' : 'r';
    EXPECT_FALSE(plug->host_playing);
  }
  EXPECT_EQ(restored, "rrrrr--");
  plug->worker.meter_control = editor_meter;
}

TEST_F(DemoSongPluginTest, DestroyingAnInstanceWhileItsSongPlaysStopsTheWorkerFirst) {
  const std::string data = DataFolder();
  std::vector<smf_event> events;
  for (int v = 0; v < 128; v += 8) events.push_back({0, {0xB0, 16, static_cast<uint8_t>(v)}});
  write_bytes(data + "preset-00.mid", smf_file({events}));
  for (int round = 0; round < 5; ++round) {
    auto plug = Make();
    ASSERT_NE(plug, nullptr);
    closed_page page;  // the plug-in goes first, below
    if (!plug->midi_page) plug->midi_page = &page;
    set(*plug, kPlayDemoSong, 1);
    std::this_thread::sleep_for(milliseconds(5 * round));
    plug.reset();  // the worker may be delivering into the plug-in right now
  }
}
