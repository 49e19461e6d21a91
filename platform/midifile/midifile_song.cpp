/*
 * Loads a Standard MIDI File into the song's tracks through JUCE's reader. Read checks the file's
 * size and pulls its bytes into memory, then hands them to ReadFromMemory. ReadFromMemory counts
 * the events first, parses, and copies each message's first bytes and clamped tick into local
 * tracks. It replaces the song's tracks and division only once every track has been copied.
 */
#include "midifile_song.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "midifile_event_count.h"
#include "regular_file.h"

midifile_song::midifile_song() : tracks(1) {}

bool midifile_song::Read(const char* path) {
  if (!path || !*path) return false;
  // Only a regular file: a FIFO in the data folder must not block the open or the read.
  std::unique_ptr<FILE, int (*)(FILE*)> in(open_regular_file(path, "rb"), &std::fclose);
  if (!in) return false;
  struct stat st;
  if (fstat(fileno(in.get()), &st) != 0) return false;
  // The size is checked before the buffer is allocated, so an empty or oversized file costs no
  // allocation.
  if (st.st_size <= 0 || static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return false;
  std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) return false;
  return ReadFromMemory(bytes.data(), bytes.size());
}

bool midifile_song::ReadFromMemory(const void* bytes, std::size_t size) {
  if (!bytes || size == 0 || size > kMaxFileBytes) return false;
  std::vector<std::vector<midifile_event>> read;
  int read_division = 0;
  try {
    // The cheap count runs before JUCE builds any message, so a file past the cap is refused
    // without the cost of parsing it.
    if (count_song_events(bytes, size, kMaxEvents) > kMaxEvents) return false;
    juce::MemoryInputStream stream(bytes, size, false);
    juce::MidiFile file;
    // No invented note-offs: the song holds exactly the file's events.
    if (!file.readFrom(stream, false)) return false;
    if (file.getNumTracks() < 1) return false;
    read_division = file.getTimeFormat();
    std::size_t total = 0;
    for (int t = 0; t < file.getNumTracks(); ++t) {
      const juce::MidiMessageSequence* track = file.getTrack(t);
      std::vector<midifile_event> events;
      // A null track counts as empty and still yields an empty track, so the track indexes match
      // the file's.
      const int count = track ? track->getNumEvents() : 0;
      total += static_cast<std::size_t>(count);
      if (total > kMaxEvents) return false;
      events.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        const juce::MidiMessage& m = track->getEventPointer(i)->message;
        midifile_event e;
        // The reader keeps ticks as absolute doubles; a sum past the int range stays at its end.
        const double tick = m.getTimeStamp();
        e.tick = std::isfinite(tick) ? static_cast<int>(std::clamp(tick, 0.0, static_cast<double>(INT_MAX))) : 0;
        const int raw_size = std::max(0, m.getRawDataSize());
        // Longer messages, such as sysex or meta events, keep only their first three bytes.
        e.size = static_cast<uint8_t>(std::min(raw_size, 3));
        std::copy_n(m.getRawData(), e.size, e.data);
        events.push_back(e);
      }
      read.push_back(std::move(events));
    }
  } catch (...) {
    return false;
  }
  // Nothing is assigned before this point, so any failure leaves the previous song intact.
  tracks = std::move(read);
  division = read_division;
  return true;
}

void midifile_song::ClearSentMarks(int t) {
  if (t < 0 || t >= GetTrackCount()) return;
  for (midifile_event& e : Track(t)) e.sent = 0;
}
