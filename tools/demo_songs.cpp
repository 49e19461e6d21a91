// The thirteen demo songs, each a few bars that loop, written note by note.
#include "demo_songs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "IMidiMsg.h"
#include "demo_song_files.h"
#include "midifile_song.h"

namespace {

// A key by name: "E2" is 40, "F#3" 54, "Bb4" 70 (C4 is 60). The instrument's keys run from
// its open low B, "B1" (35), to "E6" (88).
constexpr int key(std::string_view name) {
  constexpr int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int n = kSteps[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') ++n, ++i;
  if (name[i] == 'b') --n, ++i;
  return n + 12 * (name[i] - '0' + 1);
}
static_assert(key("B1") == 35 && key("E2") == 40 && key("C4") == 60 && key("F#3") == 54 && key("E6") == 88);

using keys = std::vector<std::string_view>;

// Collects a song in beats and writes it in milliseconds. The player hands over one event per
// pass of about 2 ms, so notes that start together (a strum) are spread a few milliseconds
// apart and a note's release comes before the next start at the same time.
class song_writer {
 public:
  explicit song_writer(double bpm) : beat_ms(60000.0 / bpm) {}

  // Key struck at beat `at`, held `len` beats.
  void note(double at, double len, std::string_view name, int velocity) { Note(Ms(at), Ms(at + len), key(name), velocity); }

  // Keys struck one after another from beat `at`, `gap_ms` apart (down: lowest first), each
  // held until `len` beats after `at`.
  void strum(double at, double len, const keys& names, int velocity, bool down = true, int gap_ms = 9) {
    const double start = Ms(at), end = Ms(at + len);
    const int count = static_cast<int>(names.size());
    int k = 0;
    for (std::string_view name : names) {
      const int order = down ? k : count - 1 - k;
      Note(start + order * gap_ms, end, key(name), velocity - 3 * order);
      ++k;
    }
  }

  // The pitch wheel from `from` to `to` semitones over `len` beats from beat `at`, for a
  // preset whose wheel spans two semitones each way.
  void bend(double at, double len, double from, double to) {
    constexpr int kSteps = 12;
    constexpr double kWheelSemitones = 2;
    for (int s = 0; s <= kSteps; ++s) {
      IMidiMsg wheel;
      wheel.MakePitchWheelMsg((from + (to - from) * s / kSteps) / kWheelSemitones, 0);
      Add(Ms(at + len * s / kSteps), wheel);
    }
  }

  // The song, looping after `beats` beats; a note still ringing there is released there.
  demo_song finish(double beats) {
    const auto end = static_cast<uint32_t>(std::lround(Ms(beats)));
    for (entry& e : timed)
      if (e.IsRelease()) e.ms = std::min(e.ms, end);
    // Time order; at one time, releases first, then the rest as written.
    std::stable_sort(timed.begin(), timed.end(), [](const entry& a, const entry& b) {
      if (a.ms != b.ms) return a.ms < b.ms;
      return a.IsRelease() && !b.IsRelease();
    });
    demo_song song;
    for (const entry& e : timed) song.events.push_back({e.ms, {e.msg.mStatus, e.msg.mData1, e.msg.mData2}});
    song.end_ms = end;
    return song;
  }

 private:
  struct entry {
    uint32_t ms;
    IMidiMsg msg;
    bool IsRelease() const { return msg.StatusMsg() == IMidiMsg::kNoteOff; }
  };

  double Ms(double beat) const { return beat * beat_ms; }
  void Add(double ms, const IMidiMsg& msg) { timed.push_back({static_cast<uint32_t>(std::lround(std::max(0.0, ms))), msg}); }
  void Note(double on_ms, double off_ms, int k, int velocity) {
    IMidiMsg on, off;
    on.MakeNoteOnMsg(k, std::clamp(velocity, 1, 127), 0);
    off.MakeNoteOffMsg(k, 0);
    Add(on_ms, on);
    Add(off_ms, off);
  }

  double beat_ms;
  std::vector<entry> timed;
};

// [00] STRONG FLAVOUR: a rock riff of power chords, chugged in eighths.
demo_song strong_flavour() {
  song_writer s(112);
  const keys e5 = {"E2", "B2", "E3"}, g5 = {"G2", "D3", "G3"}, a5 = {"A2", "E3", "A3"};
  const keys c5 = {"C3", "G3", "C4"}, d5 = {"D3", "A3", "D4"};
  for (double bar : {0.0, 8.0}) {
    for (int i = 0; i < 8; ++i) {
      const bool accent = i == 0 || i == 3 || i == 6;
      s.strum(bar + i * 0.5, 0.4, e5, accent ? 112 : 84);
    }
  }
  s.strum(4, 1.4, g5, 110);
  s.strum(5.5, 1.4, a5, 110);
  s.strum(7, 0.4, e5, 90);
  s.strum(7.5, 0.4, e5, 96);
  s.strum(12, 0.9, c5, 110);
  s.strum(13, 0.9, d5, 112);
  s.strum(14, 2, e5, 120);
  return s.finish(16);
}

// [01] FIVE CUPS AND GO: one voice, fast, on a pedal note, and a run up to start again.
demo_song five_cups_and_go() {
  song_writer s(150);
  const std::string_view line[4][8] = {
      {"E4", "B4", "E4", "C5", "E4", "B4", "E4", "A4"},
      {"E4", "G4", "E4", "A4", "E4", "G4", "E4", "F#4"},
      {"E4", "B4", "E4", "C5", "E4", "B4", "E4", "A4"},
      {"E4", "F#4", "G4", "A4", "B4", "C5", "D5", "E5"},
  };
  for (int bar = 0; bar < 4; ++bar)
    for (int i = 0; i < 8; ++i) s.note(bar * 4 + i * 0.5, 0.42, line[bar][i], i % 2 ? 96 : 118);
  return s.finish(16);
}

// [02] WHITE TEA: light, open arpeggios that ring into each other.
demo_song white_tea() {
  song_writer s(80);
  const std::string_view chords[4][5] = {
      {"C3", "G3", "B3", "E4", "G4"},   // Cmaj7
      {"A2", "E3", "B3", "C4", "E4"},   // Am9
      {"F2", "C3", "E3", "A3", "B3"},   // Fmaj7#11
      {"G2", "D3", "E3", "B3", "D4"},   // G6
  };
  const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int bar = 0; bar < 4; ++bar)
    for (int i = 0; i < 8; ++i) s.note(bar * 4 + i * 0.5, i == 0 ? 4 : 2.5, chords[bar][order[i]], i == 0 ? 72 : 52 + 3 * (i % 3));
  return s.finish(16);
}

// [03] WAKE UP CALL: an alarm of driven stabs, two beeps at a time, climbing.
demo_song wake_up_call() {
  song_writer s(126);
  const keys stabs[3] = {{"D4", "A4", "D5"}, {"E4", "B4", "E5"}, {"F#4", "C#5", "F#5"}};
  for (int bar = 0; bar < 3; ++bar)
    for (double beat : {0.0, 0.5, 2.0, 2.5}) s.strum(bar * 4 + beat, 0.35, stabs[bar], beat == 0 || beat == 2 ? 118 : 100);
  s.strum(12, 0.9, {"G3", "D4", "G4"}, 110);
  s.strum(13, 0.9, {"A3", "E4", "A4"}, 114);
  s.strum(14, 1.8, {"B3", "F#4", "B4"}, 124);
  return s.finish(16);
}

// [04] EVENING CUP OF TEA: slow jazz chords, strummed softly, with a tune on top.
demo_song evening_cup_of_tea() {
  song_writer s(72);
  s.strum(0, 1.9, {"D3", "F3", "C4", "E4"}, 70, true, 28);     // Dm9
  s.strum(2, 1.9, {"G2", "F3", "B3", "E4"}, 66, true, 28);     // G13
  s.strum(4, 3.9, {"C3", "E3", "B3", "D4"}, 68, true, 28);     // Cmaj9
  s.strum(8, 1.9, {"A2", "G3", "C#4", "F4"}, 66, true, 28);    // A7b13
  s.strum(10, 1.9, {"D3", "F3", "A3", "C4"}, 64, true, 28);    // Dm7
  s.strum(12, 1.9, {"G2", "F3", "B3", "D4"}, 62, true, 28);    // G7
  s.strum(14, 2, {"C3", "G3", "B3", "E4"}, 70, true, 40);      // Cmaj7
  const std::string_view tune[5] = {"G4", "A4", "B4", "D5", "E5"};
  for (int i = 0; i < 5; ++i) s.note(5 + 0.5 * i, 0.9, tune[i], 74);
  s.note(9, 1, "A4", 70);
  s.note(10, 1, "F4", 68);
  s.note(12.5, 1.5, "G4", 70);
  return s.finish(16);
}

// [05] AGED AND RUSTY: a slow blues shuffle, then a lick with a bend.
demo_song aged_and_rusty() {
  song_writer s(88);
  const double swing = 2.0 / 3;  // the second eighth of a beat comes late
  auto boogie = [&](double bar, std::string_view root, std::string_view fifth, std::string_view sixth) {
    for (int beat = 0; beat < 4; ++beat) {
      const std::string_view top = beat % 2 ? sixth : fifth;
      s.strum(bar + beat, 0.55, {root, top}, 100, true, 6);
      s.strum(bar + beat + swing, 0.3, {root, top}, 80, true, 6);
    }
  };
  boogie(0, "A2", "E3", "F#3");
  boogie(4, "D3", "A3", "B3");
  boogie(8, "A2", "E3", "F#3");
  // The lick: D bent up to E, let down, then C, A and the low A to end on.
  s.note(12, 1.35, "D4", 112);
  s.bend(12.25, 0.4, 0, 2);
  s.bend(13, 0.3, 2, 0);
  s.note(13.5, 0.4, "C4", 100);
  s.note(14, 0.4, "A3", 104);
  s.strum(14.5, 1.5, {"A2", "E3", "A3"}, 108);
  return s.finish(16);
}

// [06] KEEP IT CLASSY: a fingerpicked study in triplets over a held bass.
demo_song keep_it_classy() {
  song_writer s(96);
  struct bar_notes {
    std::string_view bass, tones[3];
  };
  const bar_notes bars[4] = {
      {"A2", {"A3", "C4", "E4"}},   // Am
      {"F2", {"A3", "D4", "F4"}},   // Dm/F
      {"E2", {"G#3", "D4", "E4"}},  // E7
      {"A2", {"A3", "C4", "E4"}},   // Am
  };
  for (int bar = 0; bar < 4; ++bar) {
    s.note(bar * 4, 3.9, bars[bar].bass, 84);
    // The last bar stops on its fourth beat, so the loop starts again on the bass.
    const int count = bar == 3 ? 10 : 12;
    for (int t = 0; t < count; ++t)
      s.note(bar * 4 + t / 3.0, t == 9 ? 0.95 : 0.7, bars[bar].tones[t % 3], t % 3 == 0 ? 70 : 58);
  }
  return s.finish(16);
}

// [07] BETTER THAN CAFE: bossa nova, a bass on the beats and chords off them.
demo_song better_than_cafe() {
  song_writer s(132);
  struct bar_notes {
    std::string_view root, fifth;
    keys chord;
  };
  const bar_notes bars[4] = {
      {"C3", "G2", {"E3", "G3", "B3"}},   // Cmaj7
      {"D3", "A2", {"F3", "A3", "C4"}},   // Dm7
      {"G2", "D3", {"F3", "B3", "D4"}},   // G7
      {"C3", "G2", {"E3", "A3", "D4"}},   // C6/9
  };
  for (int bar = 0; bar < 4; ++bar) {
    const double b = bar * 4;
    s.note(b, 1.4, bars[bar].root, 92);
    s.note(b + 2, 1.4, bars[bar].fifth, 86);
    // The two-bar clave of the style: 1, 2-and, 4 / 1-and, 3.
    const double hits[2][3] = {{0, 1.5, 3}, {0.5, 2, -1}};
    for (double at : hits[bar % 2])
      if (at >= 0) s.strum(b + at, 0.8, bars[bar].chord, 74, true, 7);
  }
  return s.finish(16);
}

// [08] TEA O'CLOCK: the quarter chimes of a clock tower, then four strikes for the hour.
demo_song tea_o_clock() {
  song_writer s(80);
  const std::string_view chimes[8] = {"G#4", "F#4", "E4", "B3", "E4", "G#4", "F#4", "B3"};
  for (int i = 0; i < 8; ++i) s.note(i, i % 4 == 3 ? 3 : 2.5, chimes[i], i % 4 == 0 ? 96 : 84);
  for (int strike = 0; strike < 4; ++strike) s.strum(8 + 2 * strike, 1.9, {"E2", "B2", "E3"}, 104, true, 4);
  return s.finish(16);
}

// [09] MIXED BUT STILL GOOD: strummed chords, an arpeggio and a lead fill in four bars.
demo_song mixed_but_still_good() {
  song_writer s(104);
  const keys g = {"G2", "B2", "D3", "G3", "B3", "G4"}, d = {"F#2", "A2", "D3", "A3", "D4", "F#4"};
  const keys em = {"E2", "B2", "E3", "G3", "B3", "E4"}, c = {"C3", "E3", "G3", "C4", "E4"};
  // Down, then down and up: the strum pattern on each chord of two beats.
  auto strummed = [&](double at, const keys& chord) {
    s.strum(at, 0.95, chord, 100);
    s.strum(at + 1, 0.45, chord, 84);
    s.strum(at + 1.5, 0.45, chord, 80, false);
  };
  strummed(0, g);
  strummed(2, d);
  strummed(4, em);
  strummed(6, c);
  const std::string_view arpeggio[8] = {"A2", "E3", "A3", "C4", "E4", "C4", "A3", "E3"};  // Am
  for (int i = 0; i < 8; ++i) s.note(8 + i * 0.5, 1.2, arpeggio[i], 70);
  const std::string_view fill[6] = {"G3", "A3", "B3", "D4", "E4", "F#4"};
  for (int i = 0; i < 6; ++i) s.note(12 + i * 0.25, 0.22, fill[i], 96);
  s.strum(14, 2, g, 108);
  return s.finish(16);
}

// [10] DRINK IT SOLO: one lead voice in E minor pentatonic, with bends.
demo_song drink_it_solo() {
  song_writer s(96);
  // A bent up a whole step to B, let down, and down the scale.
  s.note(0, 1.4, "A4", 116);
  s.bend(0.2, 0.4, 0, 2);
  s.bend(1, 0.3, 2, 0);
  s.note(1.5, 0.45, "G4", 104);
  s.note(2, 0.45, "E4", 108);
  s.note(2.5, 1.4, "G4", 110);
  // A run in sixteenths.
  const std::string_view run[8] = {"E4", "G4", "A4", "B4", "D5", "B4", "A4", "G4"};
  for (int i = 0; i < 8; ++i) s.note(4 + i * 0.25, 0.22, run[i], i % 4 ? 96 : 114);
  s.note(6, 1.9, "A4", 110);
  // High: D bent to E, held.
  s.note(8, 0.45, "E5", 112);
  s.note(8.5, 0.45, "D5", 104);
  s.note(9, 2.4, "D5", 118);
  s.bend(9.2, 0.5, 0, 2);
  s.bend(11.2, 0.2, 2, 0);
  s.note(11.5, 0.45, "B4", 104);
  // Down to the low E with a slow vibrato.
  s.note(12, 0.45, "A4", 104);
  s.note(12.5, 0.45, "G4", 100);
  s.note(13, 2.8, "E4", 116);
  for (int i = 0; i < 4; ++i) {
    s.bend(13.5 + i * 0.5, 0.25, 0, 0.4);
    s.bend(13.75 + i * 0.5, 0.25, 0.4, 0);
  }
  return s.finish(16);
}

// [11] TEA FOR TWO: a little tune and its second voice a third below.
demo_song tea_for_two() {
  song_writer s(112);
  struct pair {
    double at, len;
    std::string_view upper, lower;
  };
  const pair tune[] = {
      {0, 1, "D5", "B4"},  {1, 0.5, "B4", "G4"},  {1.5, 0.5, "C5", "A4"},  {2, 2, "A4", "F#4"},
      {4, 1, "B4", "G4"},  {5, 0.5, "G4", "E4"},  {5.5, 0.5, "A4", "F#4"}, {6, 2, "F#4", "D4"},
      {8, 1, "G4", "E4"},  {9, 0.5, "B4", "G4"},  {9.5, 0.5, "D5", "B4"},  {10, 2, "E5", "C5"},
      {12, 1, "D5", "B4"}, {13, 0.5, "C5", "A4"}, {13.5, 0.5, "A4", "F#4"}, {14, 2, "G4", "D4"},
  };
  for (const pair& p : tune) {
    s.note(p.at, p.len * 0.9, p.upper, 100);
    s.note(p.at + 0.02, p.len * 0.9, p.lower, 82);
  }
  return s.finish(16);
}

// [12] DARK EARL: a slow, heavy riff on the low B string, two voices at most.
demo_song dark_earl() {
  song_writer s(66);
  for (double bar : {0.0, 8.0}) {
    s.strum(bar, 1.9, {"B1", "F#2"}, 120, true, 6);
    s.strum(bar + 2, 0.4, {"B1", "F#2"}, 96, true, 6);
    s.strum(bar + 2.5, 0.4, {"B1", "F#2"}, 100, true, 6);
    s.strum(bar + 3, 0.95, {"C2", "G2"}, 116, true, 6);
  }
  s.strum(4, 2.9, {"B1", "F2"}, 124, true, 6);  // the tritone
  s.strum(7, 0.95, {"D2", "A2"}, 110, true, 6);
  s.strum(12, 1.9, {"B1", "F#2"}, 122, true, 6);
  s.note(14, 0.95, "F2", 108);
  s.note(15, 1, "E2", 112);
  return s.finish(16);
}

}  // namespace

demo_song make_demo_song(int preset) {
  using maker = demo_song (*)();
  static constexpr maker kSongs[kDemoSongCount] = {
      strong_flavour, five_cups_and_go, white_tea,     wake_up_call,    evening_cup_of_tea,
      aged_and_rusty, keep_it_classy,   better_than_cafe, tea_o_clock,  mixed_but_still_good,
      drink_it_solo,  tea_for_two,      dark_earl,
  };
  return preset >= 0 && preset < kDemoSongCount ? kSongs[preset]() : demo_song{};
}

std::vector<uint8_t> demo_song_file(const demo_song& song) {
  // The millisecond division tells any other reader, too, that a tick is a millisecond.
  return smf_file({song.events}, midifile_song::kMillisecondDivision, false, song.end_ms);
}

bool write_demo_songs(const std::string& dir, std::string* error) {
  for (int n = 0; n < kDemoSongCount; ++n) {
    const std::string path = (std::filesystem::path(dir) / demo_song_file_name(n)).string();
    if (!write_bytes(path, demo_song_file(make_demo_song(n)))) {
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}
