#pragma once
// Renders timed MIDI through an engine block by block, writes WAV files and measures pitch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IMidiMsg.h"
#include "vandril.h"

struct timed_event {
  int64_t frame;  // absolute frame of the render
  IMidiMsg msg;
};

// Sets the engine's sample_rate and sample_period, then renders total_frames in blocks of
// `block`. Each event goes to HandleMidiMsg just before the block that holds it, with mOffset
// counted from that block's start; events before frame 0 go in before the first block.
// Returns channel 0 and fills *right with channel 1 when given.
std::vector<double> render_events(vandril& engine, std::vector<timed_event> events, int64_t total_frames,
                                  double sample_rate = 48000, int block = 512, std::vector<double>* right = nullptr);

// Mono 16-bit PCM; samples outside -1..1 are clipped.
bool write_wav(const std::string& path, const std::vector<double>& mono, int sample_rate);

// Fundamental of a steady periodic tone in x[from, from + len), in Hz; 0 when none is found.
// Autocorrelation finds the period, then the fundamental's phase drift across the window
// pins it down: within a thousandth of a cent for a plucked tone of a dozen periods or more.
double estimate_pitch_hz(const std::vector<double>& x, double sample_rate, size_t from, size_t len);

// Distance from `reference` to `hz` in cents.
double cents_between(double hz, double reference);

// Equal-tempered frequency of a MIDI note, A4 = 440 Hz.
double note_hz(double note);
