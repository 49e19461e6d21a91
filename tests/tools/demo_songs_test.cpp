// The demo songs make-instrument writes: files the demo-song player reads as millisecond songs,
// notes the instrument has, no more voices than their preset allows, and music when played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IMidiMsg.h"
#include "demo_song_files.h"
#include "demo_songs.h"
#include "engine/render_harness.h"
#include "engine/test_engine.h"
#include "midifile_song.h"

namespace df = data_format;

namespace {

// "Polyphony" of the factory presets 0..12: the song of a one-voice preset is one line.
constexpr int kPresetPolyphony[kDemoSongCount] = {6, 1, 64, 3, 6, 6, 6, 6, 64, 64, 1, 64, 2};
// The keys the instrument has: its open low B to the last fret of its top string.
constexpr int kLowestKey = 35, kHighestKey = 88;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One sounding note of a song, in milliseconds.
struct song_note {
  int key, velocity;
  uint32_t on_ms, off_ms;
};

IMidiMsg message_of(const smf_event& e) { return IMidiMsg(0, e.bytes[0], e.bytes[1], e.bytes[2]); }

// Pairs each note-on with the next note-off of its key; an unpaired one ends at UINT32_MAX.
std::vector<song_note> notes_of(const demo_song& song) {
  std::vector<song_note> notes;
  for (const smf_event& e : song.events) {
    const IMidiMsg m = message_of(e);
    if (m.StatusMsg() == IMidiMsg::kNoteOn && m.Velocity() > 0) {
      notes.push_back({m.NoteNumber(), m.Velocity(), e.tick, UINT32_MAX});
    } else if (m.StatusMsg() == IMidiMsg::kNoteOff || m.StatusMsg() == IMidiMsg::kNoteOn) {
      for (song_note& n : notes)
        if (n.key == m.NoteNumber() && n.off_ms == UINT32_MAX) {
          n.off_ms = e.tick;
          break;
        }
    }
  }
  return notes;
}

TEST(DemoSongs, TheToolWritesThirteenSongsThePlayerReadsInMilliseconds) {
  temp_folder folder;
  // The smallest demo instrument the tool makes, with its songs.
  const std::string command = std::string(VARNIX_BUILD_DIR) + "/tools/make-instrument --demo --length-scale 0.001 " +
                              "--frets 1 --out " + folder.path() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  for (int n = 0; n < kDemoSongCount; ++n) {
    SCOPED_TRACE("song " + std::to_string(n));
    const demo_song song = make_demo_song(n);
    const std::string path = folder.file(demo_song_file_name(n));
    EXPECT_EQ(read_file(path), demo_song_file(song));

    // As the player loads it: the first track, ticks taken as milliseconds.
    midifile_song read;
    ASSERT_TRUE(read.Read(path.c_str()));
    read.SetMillisecondTicks();
    ASSERT_EQ(read.GetTrackCount(), 1);
    const std::vector<midifile_event>& events = read.Track(0);
    ASSERT_EQ(events.size(), song.events.size() + 1);
    for (size_t i = 0; i < song.events.size(); ++i) {
      ASSERT_EQ(events[i].tick, static_cast<int>(song.events[i].tick)) << "event " << i;
      ASSERT_EQ(events[i].size, song.events[i].bytes.size()) << "event " << i;
      ASSERT_TRUE(std::equal(song.events[i].bytes.begin(), song.events[i].bytes.end(), events[i].data)) << "event " << i;
    }
    // The song starts again after its end-of-track event, a whole number of beats after the start:
    // a few bars, 5 to 16 seconds.
    EXPECT_EQ(events.back().data[0], 0xFF);
    EXPECT_EQ(events.back().data[1], 0x2F);
    EXPECT_EQ(events.back().tick, static_cast<int>(song.end_ms));
    EXPECT_GE(song.end_ms, 5000u);
    EXPECT_LE(song.end_ms, 16000u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("preset-13.mid")));
}

TEST(DemoSongs, NotesTheInstrumentHasWithinTheirPresetsVoices) {
  for (int n = 0; n < kDemoSongCount; ++n) {
    SCOPED_TRACE("song " + std::to_string(n));
    const demo_song song = make_demo_song(n);
    ASSERT_FALSE(song.events.empty());
    uint32_t last = 0;
    int bend = 8192;
    for (const smf_event& e : song.events) {
      ASSERT_GE(e.tick, last);
      last = e.tick;
      ASSERT_EQ(e.bytes.size(), 3u);
      const IMidiMsg m = message_of(e);
      const IMidiMsg::EStatusMsg type = m.StatusMsg();
      ASSERT_TRUE(type == IMidiMsg::kNoteOff || type == IMidiMsg::kNoteOn || type == IMidiMsg::kPitchWheel) << type;
      EXPECT_EQ(m.Channel(), 0);
      EXPECT_LT(e.bytes[1], 128);
      EXPECT_LT(e.bytes[2], 128);
      if (type == IMidiMsg::kPitchWheel) bend = e.bytes[1] | e.bytes[2] << 7;
    }
    EXPECT_LE(last, song.end_ms);
    // The wheel is back at rest when the song starts again.
    EXPECT_EQ(bend, 8192);

    const std::vector<song_note> notes = notes_of(song);
    EXPECT_GE(notes.size(), 12u);
    int most = 0;
    for (const song_note& a : notes) {
      EXPECT_GE(a.key, kLowestKey);
      EXPECT_LE(a.key, kHighestKey);
      EXPECT_GE(a.velocity, 40);
      ASSERT_NE(a.off_ms, UINT32_MAX) << "key " << a.key << " at " << a.on_ms << " ms never ends";
      EXPECT_GT(a.off_ms, a.on_ms);
      // Voices sounding when this one starts, itself included.
      const auto held = std::count_if(notes.begin(), notes.end(), [&](const song_note& b) {
        return b.on_ms <= a.on_ms && a.on_ms < b.off_ms;
      });
      most = std::max(most, static_cast<int>(held));
    }
    EXPECT_LE(most, kPresetPolyphony[n]);
  }
}

// Plucked tones on every position, the records a note-on reads only (0.6 s each), so the suite
// stays quick; one engine plays every song, so the samples load once.
class DemoSongsPlayed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new instrument_folder(note_on_pluck_spec(df::kFrets, 0.6, 0.15, 0.3));
    engine = new test_engine(folder->path());
    engine->LoadInstrumentIndex();
    engine->detune = 0;
    engine->fine_tune = 0;
    engine->picking_behaviour = 1;
    engine->format_kind = 5;  // plain MIDI bends, as the player's messages are read
  }
  static void TearDownTestSuite() {
    delete engine;
    engine = nullptr;
    delete folder;
    folder = nullptr;
  }
  static constexpr double kPickupSeconds = 0.6;
  static instrument_folder* folder;
  static test_engine* engine;
};

instrument_folder* DemoSongsPlayed::folder = nullptr;
test_engine* DemoSongsPlayed::engine = nullptr;

TEST_F(DemoSongsPlayed, EverySongSoundsInEveryBarAtThePitchesItPlays) {
  const double rate = 48000;
  auto frame_of = [&](double ms) { return static_cast<int64_t>(std::lround(ms * rate / 1000)); };
  int measured_in_all = 0;
  double worst = 0;
  for (int n = 0; n < kDemoSongCount; ++n) {
    SCOPED_TRACE("song " + std::to_string(n));
    engine->ResetVoices();
    render_events(*engine, {}, 256, rate, 64);
    engine->output_hold = 0;
    ASSERT_EQ(engine->voices_in_use, 0);
    engine->polyphony = kPresetPolyphony[n];

    const demo_song song = make_demo_song(n);
    std::vector<timed_event> events;
    for (const smf_event& e : song.events)
      events.push_back({frame_of(e.tick), message_of(e)});
    const int64_t frames = frame_of(song.end_ms);
    const std::vector<double> out = render_events(*engine, events, frames, rate);

    char name[64];
    std::snprintf(name, sizeof name, "/varnix-demo-song-%02d.wav", n);
    ASSERT_TRUE(write_wav(std::string(VARNIX_BUILD_DIR) + name, out, static_cast<int>(rate)));

    // Sound in each of the four bars, and never clipped.
    double peak = 0;
    for (int bar = 0; bar < 4; ++bar) {
      double sum = 0;
      const int64_t from = frames * bar / 4, to = frames * (bar + 1) / 4;
      for (int64_t i = from; i < to; ++i) sum += out[i] * out[i], peak = std::max(peak, std::fabs(out[i]));
      EXPECT_GT(std::sqrt(sum / static_cast<double>(to - from)), 0.005) << "bar " << bar + 1;
    }
    EXPECT_LT(peak, 1.0);

    // The pitch of every note that sounds on its own for a dozen periods, the wheel at rest:
    // other notes have died away (their recordings end, or their release is over) before the
    // measurement starts, 60 ms into the note.
    const std::vector<song_note> notes = notes_of(song);
    const double record_ms = kPickupSeconds * 1000, release_ms = 60;
    int measured = 0;
    for (const song_note& a : notes) {
      const double from = a.on_ms + release_ms;
      const double to = std::min<double>(a.off_ms, a.on_ms + record_ms * 0.6);
      if (to - from < std::max(80.0, 12 * 1000 / note_hz(a.key))) continue;
      const bool alone = std::none_of(notes.begin(), notes.end(), [&](const song_note& b) {
        const double b_end = std::min(b.off_ms + release_ms, b.on_ms + record_ms);
        return &b != &a && b.on_ms < to && b_end > from;
      });
      const bool bent = std::any_of(song.events.begin(), song.events.end(), [&](const smf_event& e) {
        return message_of(e).StatusMsg() == IMidiMsg::kPitchWheel && e.tick < to && e.tick + 100 > a.on_ms;
      });
      if (!alone || bent) continue;
      const int64_t first = frame_of(from);
      const double hz = estimate_pitch_hz(out, rate, static_cast<size_t>(first), static_cast<size_t>(frame_of(to) - first));
      const double cents = cents_between(hz, note_hz(a.key));
      EXPECT_NEAR(cents, 0, 1) << "key " << a.key << " at " << a.on_ms << " ms";
      worst = std::max(worst, std::fabs(cents));
      ++measured;
    }
    measured_in_all += measured;
    std::printf("song %02d: %.1f s, %zu notes, peak %.2f, %d pitches measured\n", n, song.end_ms / 1000.0,
                notes.size(), peak, measured);
  }
  std::printf("%d pitches measured, worst %.3f cents\n", measured_in_all, worst);
  EXPECT_GE(measured_in_all, 40);
}

}  // namespace
