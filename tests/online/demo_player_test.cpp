// The demo-song player: song files, selection, the step that delivers due events, the loop,
// reversed sustain and the wrapping clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_song_files.h"
#include "recording_callback.h"
#include "smf_writer.h"
#include "temp_folder.h"
#include "thread_peek_meter.h"

namespace {

// Shared fake time in ms. SetUp resets it to 1000, and tests move it forward or across the clock
// wrap. fake_clock hands it to the worker as its clock source, so PlayerStep sees exactly the time
// a test has set.
int32_t fake_now = 0;
int32_t fake_clock() { return fake_now; }

// The three bytes of one delivered message. A whole delivery can be compared with an expected
// list, and failures print readably through operator<< below.
struct bytes3 {
  int status, data1, data2;
  bool operator==(const bytes3&) const = default;
};
std::ostream& operator<<(std::ostream& os, const bytes3& b) {
  return os << "{" << b.status << " " << b.data1 << " " << b.data2 << "}";
}

// Reduces each recorded message to its status and two data bytes, in delivery order. Offset and
// source are dropped here and checked separately where a test needs them.
std::vector<bytes3> delivered_bytes(recording_callback& cb) {
  std::vector<bytes3> out;
  for (const auto& d : cb.Messages()) out.push_back({d.msg.mStatus, d.msg.mData1, d.msg.mData2});
  return out;
}

class DemoPlayerTest : public ::testing::Test {
 protected:
  // Each test starts at time 1000 rather than 0. The callback's data path points at the temp
  // folder, so song files written by WriteSong are found there. The worker is made to read the
  // fake clock.
  void SetUp() override {
    fake_now = 1000;
    callback.data_path = dir.path;
    worker.clock_source = fake_clock;
  }
  // Writes a one-track song under the name demo_song_file_name gives for the preset, so every
  // index above 11 writes the same file.
  void WriteSong(int preset_file, const std::vector<smf_event>& events) {
    write_bytes(dir.path + demo_song_file_name(preset_file), smf_file({events}));
  }
  // Takes the worker's lock before reading the loaded track, because the worker may replace
  // demo_song under it. Only ticks are returned, so two loads can be compared as plain vectors.
  std::vector<int> Ticks() {
    critical_section_guard g(worker.lock);
    std::vector<int> t;
    for (const midifile_event& e : worker.demo_song.Track(0)) t.push_back(e.tick);
    return t;
  }

  // Members are built in order: folder, then callback, then the worker that keeps a pointer to the
  // callback. Destruction runs the other way, so the worker goes before the callback it points at.
  temp_folder dir;
  recording_callback callback;
  thread_peek_meter worker{&callback};
};

}  // namespace

TEST(DemoSongFiles, IndexesZeroToElevenHaveTheirOwnFileEveryOtherPlaysTwelve) {
  const struct {
    int preset;
    const char* file;
  } rows[] = {{0, "preset-00.mid"},  {5, "preset-05.mid"},  {9, "preset-09.mid"},  {10, "preset-10.mid"},
              {11, "preset-11.mid"}, {12, "preset-12.mid"}, {13, "preset-12.mid"}, {-1, "preset-12.mid"},
              {1000, "preset-12.mid"}};
  // Indexes outside 0..11 all fall back to the song-twelve file, including negative and very large
  // ones.
  for (const auto& r : rows) EXPECT_STREQ(demo_song_file_name(r.preset), r.file) << r.preset;

  // A 24-byte buffer: "/d/preset-03.mid" fits, the longer folder does not. The failed build leaves
  // an empty string instead of a partial path.
  char path[24];
  EXPECT_TRUE(demo_song_path("/d/", 3, path, sizeof path));
  EXPECT_STREQ(path, "/d/preset-03.mid");
  EXPECT_FALSE(demo_song_path("/a/folder/too/long/", 3, path, sizeof path));
  EXPECT_STREQ(path, "");
}

TEST(DemoSongFiles, ElapsedTimeSurvivesTheClockWrap) {
  const struct {
    int32_t now, start, elapsed;
  } rows[] = {
      {5000, 1000, 4000},
      {10, kDemoClockCycleMs - 5, 15},  // started just before the wrap
      {0, kDemoClockCycleMs - 1, 1},
      {kDemoClockCycleMs - 1, 0, kDemoClockCycleMs - 1},
      {777, 777, 0},
  };
  // Worked row: start = cycle - 5 and now = 10 give 5 ms up to the wrap plus 10 after it, which is
  // 15. Equal times give 0.
  for (const auto& r : rows) EXPECT_EQ(demo_elapsed_ms(r.now, r.start), r.elapsed) << r.now << " " << r.start;
}

TEST_F(DemoPlayerTest, TheCustomPresetPlaysSongTwelve) {
  WriteSong(12, {{0, {0x90, 12, 1}}});
  WriteSong(11, {{0, {0x90, 11, 1}}});
  // SelectDemoSong returns the index loaded before the call, here -1 because none was. Index 13
  // loads the song-twelve file and is kept as 13.
  EXPECT_EQ(worker.SelectDemoSong(13), -1);
  EXPECT_EQ(worker.demo_song_index, 13);
  ASSERT_FALSE(worker.demo_song.Track(0).empty());
  EXPECT_EQ(worker.demo_song.Track(0)[0].data[1], 12);
  EXPECT_EQ(worker.demo_song.GetDivision(), 0xE728);
  EXPECT_FALSE(worker.demo_playing);
  // Returns 13, the previous index, and loads the song-eleven file in its place.
  EXPECT_EQ(worker.SelectDemoSong(11), 13);
  EXPECT_EQ(worker.demo_song.Track(0)[0].data[1], 11);
}

TEST_F(DemoPlayerTest, SelectingTheLoadedSongAgainOnlyStopsIt) {
  WriteSong(5, {{0, {0x90, 5, 1}}});
  worker.SelectDemoSong(5);
  WriteSong(5, {{0, {0x90, 55, 1}}});  // not read again
  for (int i = 0; i < 2; ++i) {
    worker.demo_playing = true;
    EXPECT_EQ(worker.SelectDemoSong(5), 5);
    EXPECT_FALSE(worker.demo_playing);
  }
  EXPECT_EQ(worker.demo_song.Track(0)[0].data[1], 5);
  EXPECT_EQ(callback.Calls(), "vrvr");  // voices silenced, then the mute put back, each time
}

TEST_F(DemoPlayerTest, AMissingOrInvalidFileKeepsThePreviousSongAndStartsItOver) {
  WriteSong(0, {{0, {0x90, 60, 100}}, {400, {0x80, 60, 0}}});
  write_bytes(dir.path + "preset-04.mid", {'R', 'I', 'F', 'X', 1, 2, 3});
  worker.SelectDemoSong(0);
  const std::vector<int> song0 = Ticks();
  for (int preset : {3, 4}) {  // 3 has no file, 4 is no MIDI file
    SCOPED_TRACE(preset);
    fake_now += 100;
    worker.demo_playing = true;
    worker.PlayerStep();  // sends the first event
    EXPECT_EQ(worker.demo_song.Track(0)[0].sent, 1);
    worker.SelectDemoSong(preset);
    EXPECT_EQ(worker.demo_song_index, preset);
    EXPECT_EQ(Ticks(), song0);
    EXPECT_EQ(worker.demo_start_ms, fake_now);
    for (const midifile_event& e : worker.demo_song.Track(0)) EXPECT_EQ(e.sent, 0);
    EXPECT_EQ(worker.DemoCursor(), 0u);
  }
}

TEST_F(DemoPlayerTest, WithoutACallbackNothingLoadsOrPlays) {
  WriteSong(0, {{0, {0x90, 60, 100}}});
  // With a null callback there is no data path, so nothing loads, the index stays -1 and
  // PlayerStep reports no delivery.
  thread_peek_meter alone(nullptr);
  EXPECT_EQ(alone.SelectDemoSong(0), -1);
  EXPECT_EQ(alone.demo_song_index, -1);
  EXPECT_TRUE(alone.demo_song.Track(0).empty());
  EXPECT_FALSE(alone.PlayerStep());
}

TEST_F(DemoPlayerTest, DueEventsArriveOnePerPassInOrderThenTheSongStartsOver) {
  // Two events at tick 0, then ticks 10 and 20. The steps below show each tick becoming due that
  // many ms after the start, and no earlier.
  WriteSong(0, {{0, {0x90, 60, 100}}, {0, {0xC0, 7}}, {10, {0xB0, 1, 64}}, {20, {0x80, 60, 0}}});
  worker.SelectDemoSong(0);
  worker.RestartDemoSongClock(true);
  const int32_t start = fake_now;

  EXPECT_TRUE(worker.PlayerStep());
  EXPECT_TRUE(worker.PlayerStep());   // same time: the next pass
  EXPECT_FALSE(worker.PlayerStep());  // tick 10 is not due at 0
  fake_now = start + 9;
  EXPECT_FALSE(worker.PlayerStep());
  fake_now = start + 10;
  EXPECT_TRUE(worker.PlayerStep());
  fake_now = start + 500;
  EXPECT_TRUE(worker.PlayerStep());   // tick 20
  EXPECT_TRUE(worker.PlayerStep());   // the end-of-track event, as its three bytes
  // With every event sent, this pass delivers nothing and sets the start to the current time. The
  // next round therefore counts from 500 and not from the old start.
  EXPECT_FALSE(worker.PlayerStep());  // all sent: the song starts over now
  EXPECT_EQ(worker.demo_start_ms, start + 500);
  EXPECT_TRUE(worker.PlayerStep());   // its first event again

  // The program change carries one data byte, so its second byte arrives as 255. The end-of-track
  // meta event is delivered as 0xFF 0x2F 0.
  const std::vector<bytes3> want = {{0x90, 60, 100}, {0xC0, 7, 255}, {0xB0, 1, 64}, {0x80, 60, 0},
                                    {0xFF, 0x2F, 0},  {0x90, 60, 100}};
  EXPECT_EQ(delivered_bytes(callback), want);
  // Every player delivery has offset 0 and source 1.
  for (const auto& d : callback.Messages()) {
    EXPECT_EQ(d.msg.mOffset, 0);
    EXPECT_EQ(d.msg.mSource, 1);
  }
}

TEST_F(DemoPlayerTest, ASongAtTickZeroLoopsWithoutEnd) {
  WriteSong(0, {{0, {0x90, 1, 1}}, {0, {0x90, 2, 1}}});  // with end of track: three events
  worker.SelectDemoSong(0);
  std::string pattern;
  // 'd' marks a delivery and '-' an empty pass. The three events are followed by one restart pass,
  // so the pattern repeats every four passes.
  for (int pass = 0; pass < 12; ++pass) pattern += worker.PlayerStep() ? 'd' : '-';
  EXPECT_EQ(pattern, "ddd-ddd-ddd-");
}

TEST_F(DemoPlayerTest, ReversedSustainTurnsThePedalAround) {
  // Values on both sides of 63/64 plus the extremes. Reversed, 0 and 63 become 127, while 64 and
  // 127 become 0. Controller 1 and note 64 pass unchanged either way.
  const int values[] = {0, 63, 64, 127};
  std::vector<smf_event> events;
  for (int v : values) events.push_back({0, {0xB3, 64, static_cast<uint8_t>(v)}});
  events.push_back({0, {0xB0, 1, 0}});  // another controller
  events.push_back({0, {0x90, 64, 0}});  // a key 64, not the pedal
  WriteSong(0, events);
  worker.SelectDemoSong(0);
  for (bool reversed : {true, false}) {
    SCOPED_TRACE(reversed);
    recording_callback cb;
    cb.reversed = reversed;
    // Each round gets a fresh recording callback, so only that round's deliveries are compared.
    // Restarting the clock replays the song from its first event.
    worker.demo_callback = &cb;
    worker.RestartDemoSongClock(true);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(worker.PlayerStep());
    const std::vector<bytes3> want_reversed = {{0xB3, 64, 127}, {0xB3, 64, 127}, {0xB3, 64, 0},
                                               {0xB3, 64, 0},   {0xB0, 1, 0},    {0x90, 64, 0}};
    const std::vector<bytes3> want_plain = {{0xB3, 64, 0},  {0xB3, 64, 63}, {0xB3, 64, 64},
                                            {0xB3, 64, 127}, {0xB0, 1, 0},   {0x90, 64, 0}};
    EXPECT_EQ(delivered_bytes(cb), reversed ? want_reversed : want_plain);
  }
  // Puts back the fixture's callback; the local one is destroyed when the loop ends.
  worker.demo_callback = &callback;
}

TEST_F(DemoPlayerTest, ASongStartedJustBeforeTheClockWrapsPlaysOn) {
  WriteSong(0, {{12, {0x90, 1, 1}}, {20, {0x90, 2, 1}}});
  worker.SelectDemoSong(0);
  // The clock starts 5 ms before the cycle wraps. At fake time 10, 15 ms have passed, so tick 12
  // is due and tick 20 is not.
  fake_now = kDemoClockCycleMs - 5;
  worker.RestartDemoSongClock(true);
  fake_now = 10;  // wrapped: 15 ms later
  EXPECT_TRUE(worker.PlayerStep());
  EXPECT_FALSE(worker.PlayerStep());
  EXPECT_EQ(delivered_bytes(callback), (std::vector<bytes3>{{0x90, 1, 1}}));
}

TEST_F(DemoPlayerTest, StopDemoSongRestoresOnlyWhenItPlayed) {
  // Nothing is playing, so stopping makes no callback calls.
  worker.StopDemoSong(true);
  EXPECT_EQ(callback.Calls(), "");
  worker.demo_playing = true;
  // When it was playing, stopping silences voices and then restores the mute: "vr".
  worker.StopDemoSong(true);
  EXPECT_FALSE(worker.demo_playing);
  EXPECT_EQ(callback.Calls(), "vr");
}

TEST(DemoPlayerLive, TheWorkerDeliversAGeneratedSongOnTimeAndLoops) {
  temp_folder dir;
  recording_callback callback;
  callback.data_path = dir.path;
  // Times in ms; the end-of-track event follows the last note at 250. The first note leaves
  // the new thread time to come up.
  const int times[] = {100, 140, 141, 190, 250};
  std::vector<smf_event> events;
  for (int i = 0; i < 5; ++i) events.push_back({static_cast<uint32_t>(times[i]), {0x90, static_cast<uint8_t>(60 + i), 100}});
  write_bytes(dir.path + "preset-00.mid", smf_file({events}, 960));

  thread_peek_meter worker(&callback);
  worker.SelectDemoSong(0);
  worker.RestartDemoSongClock(true);
  const auto start = std::chrono::steady_clock::now();
  worker.demo_playing = true;
  worker.Start();
  // Waits for 13 messages, more than the 11 checked, but at most 5 seconds. A stalled worker then
  // fails the assertion below instead of hanging.
  while (callback.Messages().size() < 13 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  worker.StopAndJoin();

  const auto got = callback.Messages();
  ASSERT_GE(got.size(), 13u);
  // Round one: never early, and late only by passes of 2 ms and the scheduler (a loaded test
  // machine can hold a thread back for tens of ms; a wrong time base is off by far more).
  constexpr int kLateness = 100;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].msg.mData1, 60 + i);
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(got[i].when - start).count();
    // The song clock was restarted just before start was read, so a delivery may appear slightly
    // early relative to start. Two ms covers that.
    EXPECT_GE(at, times[i] - 2);
    EXPECT_LE(at, times[i] + kLateness);
  }
  EXPECT_EQ(got[5].msg.mStatus, 0xFF);  // end of track, then the song starts over
  // Round two: the song starts over on the pass after the end of track.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[6 + i].msg.mData1, 60 + i);
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(got[6 + i].when - got[5].when).count();
    // Round two is measured from the end-of-track delivery. The restart comes on a later pass, so
    // its clock starts at or after got[5].
    EXPECT_GE(at, times[i] - 1);
    EXPECT_LE(at, times[i] + kLateness);
  }
}
