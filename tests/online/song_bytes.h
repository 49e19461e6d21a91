#pragma once
// Song files for the song-reader tests, written byte by byte: long songs, and the shapes a
// count made before parsing must walk as the reader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "smf_writer.h"

// n notes in running status, a millisecond apart: three bytes each, written directly (the
// event list of smf_file would cost more than the test).
inline std::vector<uint8_t> many_notes(uint32_t n) {
  std::vector<uint8_t> track = {0x00, 0x90, 40, 100};
  track.reserve(3 * size_t{n} + 8);
  for (uint32_t k = 1; k < n; ++k) track.insert(track.end(), {0x01, uint8_t(40 + k % 40), uint8_t(k % 2 ? 0 : 100)});
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  smf_put_be(out, static_cast<uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

// The song in a RIFF/RMID wrapper, as some programs save it: the header follows the words
// "RMID" and "data" (or as many filler words as asked for).
inline std::vector<uint8_t> riff_wrapped(const std::vector<uint8_t>& smf, size_t words_before = 2) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  const uint32_t length = static_cast<uint32_t>(smf.size() + 4 * words_before);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
  const uint8_t words[] = {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  for (size_t w = 0; w < words_before; ++w) out.insert(out.end(), words + 4 * (w % 2), words + 4 * (w % 2) + 4);
  out.insert(out.end(), smf.begin(), smf.end());
  return out;
}

// The song with its first track opened by a one-byte system message (0xFE) and a meta event
// whose data looks, to a count that gives the 0xFE two data bytes, like a meta event running to
// the end of the track: two events more for the reader.
inline std::vector<uint8_t> behind_a_system_message(std::vector<uint8_t> smf) {
  const std::vector<uint8_t> trap = {0x00, 0xFE, 0x00, 0xFF, 0x01, 0x08, 0x00, 0xFF,
                                     0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
  constexpr size_t kTrackLength = 18, kTrackBody = 22;  // of a file with a 6-byte header
  uint32_t length = 0;
  for (size_t i = 0; i < 4; ++i) length = length << 8 | smf[kTrackLength + i];
  smf.insert(smf.begin() + kTrackBody, trap.begin(), trap.end());
  std::vector<uint8_t> be;
  smf_put_be(be, length + static_cast<uint32_t>(trap.size()), 4);
  std::copy(be.begin(), be.end(), smf.begin() + kTrackLength);
  return smf;
}
