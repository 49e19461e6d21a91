// The count made before a song file is parsed, against the events the reader itself builds
// from the same bytes: never fewer, and the same for every file the reader accepts.
#include "midifile_event_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "smf_writer.h"
#include "song_bytes.h"

namespace {

// What the reader made of a file: whether readFrom returned true, and how many events its tracks
// held afterwards, counted even when it refused the file.
struct parsed {
  bool accepted;
  size_t events;  // built before it accepted or refused the file
};

// The stream reads the caller's bytes in place, so they must outlive it. Passing false means the
// reader adds no note-offs of its own, which keeps its events to those written in the file.
parsed read_by_the_reader(const std::vector<uint8_t>& bytes) {
  juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
  juce::MidiFile file;
  const bool accepted = file.readFrom(stream, false);
  size_t events = 0;
  for (int t = 0; t < file.getNumTracks(); ++t) events += static_cast<size_t>(file.getTrack(t)->getNumEvents());
  return {accepted, events};
}

// Writes a real 6-byte header body whatever length it claims, so header(1, 0) and header(1, 100)
// misstate the header's size. Format is 1 for several tracks and 0 otherwise, for example
// header(3) gives format 1 with 3 tracks, at division 96.
std::vector<uint8_t> header(uint16_t tracks, uint32_t length = 6) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  smf_put_be(out, length, 4);
  smf_put_be(out, tracks > 1 ? 1 : 0, 2);
  smf_put_be(out, tracks, 2);
  smf_put_be(out, 96, 2);
  return out;
}

// A claimed length of 0 means the body's true size, so this helper cannot write a chunk that
// claims 0 bytes. chunk("MTrk", kNotes, 1000) claims 1000 bytes while 15 follow.
std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& body, uint32_t claimed = 0) {
  std::vector<uint8_t> out(tag, tag + 4);
  smf_put_be(out, claimed ? claimed : static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Four events: a note-on at delta 0, a running-status note-on at delta 16 (no status byte), a
// note-off at delta 16, and end of track. This is the 4 the test expects for the wrapped file.
const std::vector<uint8_t> kNotes = {0x00, 0x90, 60, 100, 0x10, 62, 90, 0x10, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

}  // namespace

// Each row is one malformed or unusual shape, checked against the reader in both directions.
TEST(MidifileEventCount, NeverBelowWhatTheReaderBuilds) {
  const auto notes = cat({header(1), chunk("MTrk", kNotes)});
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const row rows[] = {
      {"notes in running status", notes},
      {"two tracks and a foreign chunk", cat({header(3), chunk("MTrk", kNotes), chunk("XFIH", {1, 2, 3}),
                                              chunk("MTrk", kNotes)})},
      {"RIFF/RMID wrapper", riff_wrapped(notes)},
      {"RIFF, header at the last word the reader tries", riff_wrapped(notes, 6)},
      {"RIFF, header one word too far", riff_wrapped(notes, 7)},
      {"RIFF, header off the word grid", riff_wrapped(cat({{0}, notes}), 2)},
      {"header length 0", cat({header(1, 0), chunk("MTrk", kNotes)})},
      {"header length 100", cat({header(1, 100), chunk("MTrk", kNotes)})},
      {"one 0xFE before the notes", behind_a_system_message(notes)},
      {"every system status between notes",
       cat({header(1), chunk("MTrk", {0x00, 0x90, 1, 2, 0, 0xF1, 3, 0, 0xF2, 4, 5, 0, 0xF3, 6, 0, 0xF4, 0, 0xF5, 0,
                                      0xF6, 0, 0xF7, 0, 0xF8, 0, 0xF9, 0, 0xFA, 0, 0xFB, 0, 0xFC, 0, 0xFD, 0,
                                      0xFE, 7, 8, 9, 10, 0, 0xFF, 0x2F, 0})})},
      {"system exclusive, ended and cut",
       cat({header(1), chunk("MTrk", {0x00, 0xF0, 0x83, 0x05, 1, 2, 3, 0xF7, 0x00, 0xF0, 0x02, 1, 0x90, 0x00, 0xF0,
                                      0x81, 0x82, 0x01, 5, 6})})},
      {"meta lengths too long and malformed",
       cat({header(1), chunk("MTrk", {0x00, 0xFF, 0x01, 0x03, 'a', 0x00, 0xFF, 0x01, 0x81, 0x82, 0x83, 0x84, 0x00,
                                      0x90, 1, 2, 0x00, 0xFF, 0x01, 0x7F, 1})})},
      {"meta at the very end", cat({header(1), chunk("MTrk", {0x00, 0x90, 1, 2, 0x00, 0xFF})})},
      {"data byte with no running status", cat({header(1), chunk("MTrk", {0x00, 0x40, 0x00, 0x90, 1, 2})})},
      {"delta time of five bytes", cat({header(1), chunk("MTrk", {0x00, 0x90, 1, 2, 0x81, 0x82, 0x83, 0x84, 0x05})})},
      {"note cut short", cat({header(1), chunk("MTrk", {0x00, 0x90, 1, 2, 0x00, 0x90, 1})})},
      {"status bytes as data", cat({header(1), chunk("MTrk", {0x00, 0x90, 0x90, 0x90, 0x00, 0xC0, 0xFF, 0x00, 7})})},
      {"track longer than the file", cat({header(1), chunk("MTrk", kNotes, 1000)})},
      {"bytes after the last track", cat({header(1), chunk("MTrk", kNotes), {0, 0, 0}})},
      {"more tracks than the header says", cat({header(1), chunk("MTrk", kNotes), chunk("MTrk", kNotes)})},
      {"no header", chunk("MTrk", kNotes)},
  };
  // 1000 is the cap handed to the count, and every row holds far fewer events than that.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const parsed p = read_by_the_reader(r.bytes);
    const size_t counted = count_song_events(r.bytes.data(), r.bytes.size(), 1000);
    // A refused file may keep partial tracks, so the count only needs to stay at or above them.
    // Once the reader accepts a file, the two must match exactly.
    EXPECT_GE(counted, p.events);
    if (p.accepted) {
      EXPECT_EQ(counted, p.events);
    }
  }
  // The files the count once fell short on are read, and counted, whole.
  EXPECT_EQ(read_by_the_reader(riff_wrapped(notes)).events, 4u);
  EXPECT_EQ(read_by_the_reader(behind_a_system_message(notes)).events, 6u);
}

// The same over random damage to a song: whatever the bytes, the count does not fall below
// what the reader builds.
TEST(MidifileEventCount, DamagedSongsAreNeverUndercounted) {
  // Combines the wrapper, the leading system message, two tracks and a second track without an
  // end-of-track event, so random damage can hit each of these shapes.
  const std::vector<uint8_t> song = riff_wrapped(behind_a_system_message(
      cat({header(2), chunk("MTrk", kNotes), chunk("MTrk", {0x00, 0xF0, 0x02, 1, 0xF7, 0x00, 0xC0, 5, 0x00, 0xF3, 1})})));
  // The fixed seed replays the same 20000 trials every run, so the trial number printed on failure
  // identifies the exact bytes.
  std::mt19937 random(31);
  for (int trial = 0; trial < 20000; ++trial) {
    std::vector<uint8_t> bytes = song;
    // One to four edits per trial: overwrite, insert or erase a byte. Inserts and erases shift
    // everything after them, which misaligns chunk lengths and delta times.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<uint8_t>(random()); break;
        case 1: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
        default: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
      }
    }
    const parsed p = read_by_the_reader(bytes);
    const size_t counted = count_song_events(bytes.data(), bytes.size(), 1000);
    // ASSERT stops at the first failing trial instead of reporting thousands.
    ASSERT_GE(counted, p.events) << "trial " << trial;
    if (p.accepted) {
      ASSERT_EQ(counted, p.events) << "trial " << trial;
    }
  }
}
