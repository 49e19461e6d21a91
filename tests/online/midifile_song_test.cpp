#include "midifile_song.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "midifile_event_count.h"
#include "smf_writer.h"
#include "song_bytes.h"
#include "temp_folder.h"

namespace {

struct seen {
  int tick;
  std::vector<int> bytes;
  bool operator==(const seen&) const = default;
};

std::vector<seen> events_of(const midifile_song& song, int track) {
  std::vector<seen> out;
  for (const midifile_event& e : song.Track(track)) out.push_back({e.tick, std::vector<int>(e.data, e.data + e.size)});
  return out;
}

std::ostream& operator<<(std::ostream& os, const seen& s) {
  os << "{" << s.tick << ":";
  for (int b : s.bytes) os << " " << b;
  return os << "}";
}

}  // namespace

TEST(MidifileSong, StartsWithOneEmptyTrack) {
  midifile_song song;
  EXPECT_EQ(song.GetTrackCount(), 1);
  EXPECT_TRUE(song.Track(0).empty());
  EXPECT_EQ(song.GetDivision(), 120);
}

TEST(MidifileSong, ReadsTracksWithAbsoluteTicksAndTheFirstThreeBytes) {
  temp_folder dir;
  const std::vector<smf_event> first = {
      {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},  // tempo: a meta event, its first three bytes
      {0, {0xC0, 5}},                              // two bytes only
      {10, {0x90, 60, 100}},
      {250, {0x90, 64, 90}},  // running status in the file
      {1000, {0x80, 60, 0}},
      {1000, {0xB0, 64, 127}},
  };
  const std::vector<smf_event> second = {{7, {0x91, 40, 1}}};
  write_bytes(dir.path + "song.mid", smf_file({first, second}, 96, /*running_status=*/true));

  midifile_song song;
  ASSERT_TRUE(song.Read((dir.path + "song.mid").c_str()));
  EXPECT_EQ(song.GetDivision(), 96);
  ASSERT_EQ(song.GetTrackCount(), 2);
  const std::vector<seen> want = {
      {0, {0xFF, 0x51, 0x03}}, {0, {0xC0, 5}},         {10, {0x90, 60, 100}}, {250, {0x90, 64, 90}},
      {1000, {0x80, 60, 0}},   {1000, {0xB0, 64, 127}}, {1000, {0xFF, 0x2F, 0x00}},
  };
  EXPECT_EQ(events_of(song, 0), want);
  EXPECT_EQ(events_of(song, 1), (std::vector<seen>{{7, {0x91, 40, 1}}, {7, {0xFF, 0x2F, 0x00}}}));
  for (const midifile_event& e : song.Track(0)) EXPECT_EQ(e.sent, 0);

  // Milliseconds are declared, not computed: every tick stays.
  song.SetMillisecondTicks();
  EXPECT_EQ(song.GetDivision(), 0xE728);
  EXPECT_EQ(events_of(song, 0), want);
}

TEST(MidifileSong, SentMarksClearPerTrack) {
  const auto bytes = smf_file({{{0, {0x90, 1, 1}}, {5, {0x80, 1, 0}}}});
  midifile_song song;
  ASSERT_TRUE(song.ReadFromMemory(bytes.data(), bytes.size()));
  for (midifile_event& e : song.Track(0)) e.sent = 1;
  song.ClearSentMarks(0);
  song.ClearSentMarks(3);  // no such track: nothing
  for (const midifile_event& e : song.Track(0)) EXPECT_EQ(e.sent, 0);
}

TEST(MidifileSong, AFileThatIsNoSongLeavesThePreviousSong) {
  temp_folder dir;
  const auto good = smf_file({{{0, {0x90, 60, 100}}, {500, {0x80, 60, 0}}}});
  std::vector<uint8_t> no_tracks = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 120};
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> foreign_chunk = good;
  foreign_chunk[14] = 'X';  // the one track chunk is not "MTrk"
  std::vector<uint8_t> huge_length = good;
  huge_length[18] = 0x7F;  // the track claims far more bytes than the file has
  const std::string text = "this is not a MIDI file at all";

  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
    bool write;
  };
  const row rows[] = {
      {"missing file", {}, false},
      {"empty file", {}, true},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), true},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 10), true},
      {"no tracks", no_tracks, true},
      {"truncated track", truncated, true},
      {"bytes after the last track", trailing, true},
      {"chunk that is not a track", foreign_chunk, true},
      {"track longer than the file", huge_length, true},
  };

  write_bytes(dir.path + "good.mid", good);
  midifile_song song;
  ASSERT_TRUE(song.Read((dir.path + "good.mid").c_str()));
  const auto before = events_of(song, 0);
  ASSERT_EQ(before.size(), 3u);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir.path + "bad.mid";
    std::remove(path.c_str());
    if (r.write) write_bytes(path, r.bytes);
    EXPECT_FALSE(song.Read(path.c_str()));
    EXPECT_EQ(song.GetTrackCount(), 1);
    EXPECT_EQ(events_of(song, 0), before);
    EXPECT_EQ(song.GetDivision(), 480);
  }
  EXPECT_FALSE(song.Read(nullptr));
  EXPECT_FALSE(song.Read(""));
  EXPECT_FALSE(song.Read(dir.path.c_str()));  // a folder
  EXPECT_EQ(events_of(song, 0), before);
}

// A song file is counted before it is parsed: one of over a million events (within the size
// cap) is refused after a glance, as is one just past the event cap, while a long real song
// still loads; a FIFO, which would block an open, is refused at once.
TEST(MidifileSong, HugeSongsAndFifosAreRefusedCheaply) {
  temp_folder dir;
  const auto huge = many_notes(1200000);
  ASSERT_LT(huge.size(), midifile_song::kMaxFileBytes);
  write_bytes(dir.path + "huge.mid", huge);
  // Beyond the count a song may have, though it would parse in a fraction of a second.
  write_bytes(dir.path + "crowded.mid", many_notes(midifile_song::kMaxEvents + 1000));
  const auto long_song = many_notes(30000);
  write_bytes(dir.path + "long.mid", long_song);
  ASSERT_EQ(mkfifo((dir.path + "fifo.mid").c_str(), 0600), 0);

  midifile_song song;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(song.Read((dir.path + "huge.mid").c_str()));
  EXPECT_FALSE(song.Read((dir.path + "fifo.mid").c_str()));
  EXPECT_FALSE(song.Read((dir.path + "crowded.mid").c_str()));
  // Parsed whole, the huge file costs seconds (far more under a sanitizer); counted, next to
  // nothing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(events_of(song, 0).size(), 0u);
  ASSERT_TRUE(song.Read((dir.path + "long.mid").c_str()));
  EXPECT_EQ(song.Track(0).size(), 30001u);  // and the end of the track
}

// The count before parsing walks the file as the reader does: a wrapped song, or one whose
// track starts with a system message of one byte, is counted whole and refused when it has
// too many events; the same songs within the cap load.
TEST(MidifileSong, WrappedAndSystemMessageSongsAreCountedWhole) {
  struct row {
    const char* what;
    std::vector<uint8_t> (*shape)(std::vector<uint8_t>);
    size_t leading_events;
  };
  const row rows[] = {
      {"RIFF/RMID wrapper", [](std::vector<uint8_t> s) { return riff_wrapped(s); }, 0},
      {"one-byte system message", behind_a_system_message, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto huge = r.shape(many_notes(1200000));
    ASSERT_LT(huge.size(), midifile_song::kMaxFileBytes);
    EXPECT_GT(count_song_events(huge.data(), huge.size(), midifile_song::kMaxEvents), midifile_song::kMaxEvents);
    const auto crowded = r.shape(many_notes(midifile_song::kMaxEvents + 1000));
    EXPECT_GT(count_song_events(crowded.data(), crowded.size(), midifile_song::kMaxEvents),
              midifile_song::kMaxEvents);

    midifile_song song;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(song.ReadFromMemory(huge.data(), huge.size()));
    EXPECT_FALSE(song.ReadFromMemory(crowded.data(), crowded.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(song.Track(0).size(), 0u);

    const auto fits = r.shape(many_notes(30000));
    ASSERT_TRUE(song.ReadFromMemory(fits.data(), fits.size()));
    EXPECT_EQ(song.Track(0).size(), r.leading_events + 30001u);
  }
}
