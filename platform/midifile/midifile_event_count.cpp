#include "midifile_event_count.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

namespace {

uint32_t read_be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool tag_at(const unsigned char* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Where the reader finds the header: at the start, or in a RIFF/RMID file at one of the eight
// 4-byte words after "RIFF". size when it finds none, and so reads nothing.
std::size_t header_offset(const unsigned char* p, std::size_t size) {
  if (size < 4) return size;
  if (tag_at(p, "MThd")) return 0;
  if (!tag_at(p, "RIFF")) return size;
  for (std::size_t at = 4; at < 4 + 8 * 4 && size - at >= 4; at += 4)
    if (tag_at(p + at, "MThd")) return at;
  return size;
}

// The events of one track chunk, walked step by step as the reader walks them: its delta-time
// reader and its message constructor decide every length.
std::size_t count_track(const juce::uint8* data, int size, std::size_t total, std::size_t limit) {
  juce::uint8 running = 0;
  while (size > 0 && total <= limit) {
    const auto delay = juce::MidiMessage::readVariableLengthValue(data, size);
    if (!delay.isValid()) break;
    data += delay.bytesUsed;
    size -= delay.bytesUsed;
    if (size <= 0) break;
    int used = 0;
    const juce::MidiMessage m(data, size, used, running, 0.0);
    if (used <= 0) break;
    data += used;
    size -= used;
    ++total;
    const juce::uint8 first = *m.getRawData();
    if ((first & 0xf0) != 0xf0) running = first;
  }
  return total;
}

}  // namespace

std::size_t count_song_events(const void* bytes, std::size_t size, std::size_t limit) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::size_t pos = header_offset(p, size);
  // The reader takes the six header bytes after the length, whatever length the header claims,
  // and looks for the first chunk right after them.
  constexpr std::size_t kHeaderBytes = 4 + 4 + 6;
  if (size - pos < kHeaderBytes) return 0;
  pos += kHeaderBytes;
  std::size_t total = 0;
  // Every chunk to the end of the bytes: the reader's chunks are the first of them, and a track
  // it reads before refusing the file still costs it the events.
  while (size - pos >= 8 && total <= limit) {
    const bool track = tag_at(p + pos, "MTrk");
    const std::size_t length = read_be32(p + pos + 4);
    pos += 8;
    const std::size_t end = length < size - pos ? pos + length : size;
    if (track) total = count_track(p + pos, static_cast<int>(std::min<std::size_t>(end - pos, INT_MAX)), total, limit);
    pos = end;
  }
  return total;
}
