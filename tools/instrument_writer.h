#pragma once
// Writes a synthetic instrument in the engine's data format: the index, the seven string
// files and the version marker. Used by tools/make-instrument and by the tests.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "data_format.h"

struct instrument_spec {
  enum class content { ramp, constant, pluck };

  int instruments = 1;        // 1..100
  int frets = 25;             // positions 0..frets-1 of every string carry records; the rest none
  int sample_count = 4800;    // samples per record (the default for every role)
  // Per-role override of sample_count (file order of data_format::kRecordRoles); 0 = use sample_count.
  std::array<int, data_format::kRecordsPerPosition> role_samples{};
  // Which roles exist (file order); an absent role has file_offset 0.
  std::array<bool, data_format::kRecordsPerPosition> roles = filled(true);
  content kind = content::ramp;
  bool legacy_header = false;  // block A carries "2016" and there is no block B
  // When set, the length of each record by string, fret and file-order role, ahead of
  // role_samples; 0 = absent. The demo uses it so low notes ring longer and each position
  // keeps only the harmonic record it plays.
  std::function<int(int string, int fret, int role)> samples_at;

  static std::array<bool, data_format::kRecordsPerPosition> filled(bool v) {
    std::array<bool, data_format::kRecordsPerPosition> a{};
    a.fill(v);
    return a;
  }
  int SamplesOf(int role) const { return role_samples[role] > 0 ? role_samples[role] : sample_count; }
  int SamplesAt(int string, int fret, int role) const {
    return samples_at ? samples_at(string, fret, role) : SamplesOf(role);
  }
};

// The value that sample k of a record holds (what the engine must load, descrambled).
//   ramp:     k / 65536 + tag, a line whose slope shows read positions
//   constant: tag, where tag identifies instrument, string, fret and role
//   pluck:    a plucked tone at the pitch of string and fret that dies away to exact silence
//             a few hundred samples before the record's end, whatever its length
float instrument_sample(const instrument_spec& spec, int instrument, int string, int fret, int role, int64_t k);
// tag of a record for ramp and constant content
float instrument_tag(int instrument, int string, int fret, int role);

// The demo instrument: plucked tones on every position for the five pickups (down strokes),
// the four damping records and the one harmonic record each position plays. Open records
// last 3 s (high notes) to 5 s (the lowest), about 1.44 GB in all. length_scale shortens every
// record (the tones still die away within it), for quick small copies.
instrument_spec demo_instrument_spec(double length_scale = 1.0);

// Plucked tones with only the records a note-on reads: pickups 1 and 5 of the middle layer
// (both strokes), the four damping records and the three harmonic ones, at the given lengths.
// Small enough for tests, long enough to measure a pitch.
instrument_spec note_on_pluck_spec(int frets, double pickup_seconds, double damping_seconds,
                                   double harmonic_seconds);

// Writes the nine files into dir (created when missing). False with a message on failure.
bool write_instrument(const std::string& dir, const instrument_spec& spec, std::string* error = nullptr);
