#pragma once
// The demo songs that come with the demo instrument: one short song per factory preset, in the
// style its name suggests, written as the demo-song player reads them (one track, each event's
// tick its time in milliseconds from the song start; the player loops the song at its end).
#include <cstdint>
#include <string>
#include <vector>

#include "smf_writer.h"

constexpr int kDemoSongCount = 13;

struct demo_song {
  std::vector<smf_event> events;  // channel messages in time order
  uint32_t end_ms = 0;            // where the song starts again (its end-of-track event)
};

// The song of factory preset n (0..12); an empty song for any other n.
demo_song make_demo_song(int preset);

// The Standard MIDI File of the song (format 0, millisecond ticks).
std::vector<uint8_t> demo_song_file(const demo_song& song);

// Writes "preset-00.mid" to "preset-12.mid" into dir (which must exist). False with a message
// on failure.
bool write_demo_songs(const std::string& dir, std::string* error = nullptr);
