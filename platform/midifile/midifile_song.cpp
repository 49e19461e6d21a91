#include "midifile_song.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "regular_file.h"

namespace {

uint32_t read_be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A variable-length quantity of at most four bytes at pos; pos moves past it.
std::size_t read_vlq(const unsigned char* p, std::size_t& pos, std::size_t end) {
  std::size_t value = 0;
  for (int k = 0; k < 4 && pos < end; ++k) {
    const unsigned char b = p[pos++];
    value = value << 7 | (b & 0x7f);
    if (!(b & 0x80)) break;
  }
  return value;
}

// Counts the events of every track chunk the way a reader walks them, without building
// anything; stops once past limit.
std::size_t count_events(const unsigned char* p, std::size_t size, std::size_t limit) {
  std::size_t pos = 0, total = 0;
  while (size - pos >= 8) {
    const bool track = std::memcmp(p + pos, "MTrk", 4) == 0;
    const std::size_t length = read_be32(p + pos + 4);
    pos += 8;
    const std::size_t end = length < size - pos ? pos + length : size;
    unsigned char running = 0;
    while (track && pos < end) {
      read_vlq(p, pos, end);
      if (pos >= end) break;
      unsigned char status = running;
      if (p[pos] & 0x80) {
        status = p[pos++];
        if (status < 0xF0) running = status;
      }
      std::size_t skip = 1;
      if (status == 0xFF) {
        ++pos;
        skip = read_vlq(p, pos, end);
      } else if (status == 0xF0 || status == 0xF7) {
        skip = read_vlq(p, pos, end);
      } else if (status >= 0x80) {
        skip = (status & 0xE0) == 0xC0 ? 1 : 2;
      }
      if (pos > end) pos = end;
      pos = skip < end - pos ? pos + skip : end;
      if (++total > limit) return total;
    }
    pos = end;
  }
  return total;
}

}  // namespace

midifile_song::midifile_song() : tracks(1) {}

bool midifile_song::Read(const char* path) {
  if (!path || !*path) return false;
  // Only a regular file: a FIFO in the data folder must not block the open or the read.
  std::unique_ptr<FILE, int (*)(FILE*)> in(open_regular_file(path, "rb"), &std::fclose);
  if (!in) return false;
  struct stat st;
  if (fstat(fileno(in.get()), &st) != 0) return false;
  if (st.st_size <= 0 || static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return false;
  std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) return false;
  return ReadFromMemory(bytes.data(), bytes.size());
}

bool midifile_song::ReadFromMemory(const void* bytes, std::size_t size) {
  if (!bytes || size == 0 || size > kMaxFileBytes) return false;
  if (count_events(static_cast<const unsigned char*>(bytes), size, kMaxEvents) > kMaxEvents) return false;
  std::vector<std::vector<midifile_event>> read;
  int read_division = 0;
  try {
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
        e.size = static_cast<uint8_t>(std::min(raw_size, 3));
        std::copy_n(m.getRawData(), e.size, e.data);
        events.push_back(e);
      }
      read.push_back(std::move(events));
    }
  } catch (...) {
    return false;
  }
  tracks = std::move(read);
  division = read_division;
  return true;
}

void midifile_song::ClearSentMarks(int t) {
  if (t < 0 || t >= GetTrackCount()) return;
  for (midifile_event& e : Track(t)) e.sent = 0;
}
