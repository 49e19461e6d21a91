#pragma once
// A Standard MIDI File read into tracks of events with absolute ticks: what the demo-song
// player plays. The player marks each event it has delivered.
#include <cstddef>
#include <cstdint>
#include <vector>

struct midifile_event {
  int tick = 0;                      // absolute, from the start of the song
  uint8_t data[3] = {0, 0, 0};       // the first bytes of the message
  uint8_t size = 0;                  // how many of data the message has (0..3)
  uint8_t sent = 0;                  // set by the player when it has delivered the event
};

class midifile_song {
 public:
  // 25 frames per second of 40 ticks: a tick is a millisecond.
  static constexpr int kMillisecondDivision = 0xE728;
  // No song file comes near this; a larger file is refused before it is read.
  static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
  // Far more events than a song has; a file with more is refused by a count made before the
  // file is parsed, so a huge one costs no more than a glance.
  static constexpr std::size_t kMaxEvents = 100000;

  // One empty track, 120 ticks per quarter note.
  midifile_song();

  // Reads the file. False, and the song as it was, when the file does not open, is too large
  // or is not a Standard MIDI File with at least one track.
  bool Read(const char* path);
  // The same from bytes in memory.
  bool ReadFromMemory(const void* bytes, std::size_t size);

  // Declares the ticks to be milliseconds without changing any stored tick.
  void SetMillisecondTicks() { division = kMillisecondDivision; }
  int GetDivision() const { return division; }

  int GetTrackCount() const { return static_cast<int>(tracks.size()); }
  // Track t (0 <= t < GetTrackCount()).
  std::vector<midifile_event>& Track(int t) { return tracks[static_cast<std::size_t>(t)]; }
  const std::vector<midifile_event>& Track(int t) const { return tracks[static_cast<std::size_t>(t)]; }
  // Clears the sent marks of every event of track t; nothing when there is no such track.
  void ClearSentMarks(int t);

 private:
  int division = 120;
  std::vector<std::vector<midifile_event>> tracks;
};
