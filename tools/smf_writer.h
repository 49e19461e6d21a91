#pragma once
// Writes Standard MIDI Files: tracks of (absolute tick, bytes) events. make-instrument writes
// the demo songs with it, the tests their own songs.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct smf_event {
  uint32_t tick;
  std::vector<uint8_t> bytes;  // a channel message, or FF type len data for a meta event
};

inline void smf_put_be(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void smf_put_vlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while (v >>= 7) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(tmp[--n]);
}

// One track chunk; the events are written in the order given (ticks must not fall) and the
// end-of-track meta event is added, at end_tick when that is later than the last event (a
// player that loops the song starts again there).
inline std::vector<uint8_t> smf_track(const std::vector<smf_event>& events, bool running_status = false,
                                      uint32_t end_tick = 0) {
  std::vector<uint8_t> body;
  uint32_t last = 0;
  uint8_t status = 0;
  for (const smf_event& e : events) {
    smf_put_vlq(body, e.tick - last);
    last = e.tick;
    size_t first = 0;
    if (running_status && e.bytes[0] < 0xF0 && e.bytes[0] == status) first = 1;
    status = e.bytes[0] < 0xF0 ? e.bytes[0] : 0;
    body.insert(body.end(), e.bytes.begin() + first, e.bytes.end());
  }
  smf_put_vlq(body, end_tick > last ? end_tick - last : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
  smf_put_be(chunk, static_cast<uint32_t>(body.size()), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

inline std::vector<uint8_t> smf_file(const std::vector<std::vector<smf_event>>& tracks, uint16_t division = 480,
                                     bool running_status = false, uint32_t end_tick = 0) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  smf_put_be(out, tracks.size() > 1 ? 1 : 0, 2);
  smf_put_be(out, static_cast<uint32_t>(tracks.size()), 2);
  smf_put_be(out, division, 2);
  for (const auto& t : tracks) {
    auto chunk = smf_track(t, running_status, end_tick);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// False when the file could not be written whole.
inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();
  return f.good();
}
