// The demo instrument plays like a plucked string: every record dies away to silence before
// its end, so a note that rings out ends without a held step or a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "playing_engine.h"

namespace df = data_format;

namespace {

// The demo's content on two frets, every record a sixteenth as long: about 9 MB.
instrument_spec small_demo() {
  instrument_spec spec = demo_instrument_spec(1.0 / 16);
  spec.frets = 2;
  return spec;
}

double peak_of(const float* x, int from, int to) {
  double p = 0;
  for (int k = from; k < to; ++k) p = std::max(p, static_cast<double>(std::fabs(x[k])));
  return p;
}

class DemoInstrument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit = new playing_engine(spec); }
  static void TearDownTestSuite() {
    delete kit;
    kit = nullptr;
  }
  // Loads the arrays of pickup a (and b) as the engine reads them.
  static void UsePickups(int a, int b) {
    kit->engine->pickup_a = a;
    kit->engine->pickup_b = b;
    kit->engine->MarkPickupGroupsInUse();
    kit->engine->RebuildNoteMap(true);
  }
  static inline const instrument_spec spec = small_demo();
  static playing_engine* kit;
};

playing_engine* DemoInstrument::kit = nullptr;

TEST_F(DemoInstrument, EveryRecordDiesAwayBeforeItsEnd) {
  std::set<std::tuple<int, int, int>> checked;
  for (int a : {1, 2, 3, 4, 5}) {
    UsePickups(a, 5);
    const instrument_record& inst = process_bank().sample_bank[0];
    for (int s = 0; s < df::kStrings; ++s)
      for (int f = 0; f < 2; ++f)
        for (const df::record_role& role : df::kRecordRoles) {
          const sample_record& r = inst.blocks[s][f].records[role.slot];
          if (!r.data || !checked.insert({s, f, role.slot}).second) continue;
          const int n = r.loaded_count;
          ASSERT_GT(n, 1000) << "string " << s << " fret " << f << " slot " << role.slot;
          const float* x = r.data.get();
          const double top = peak_of(x, 0, n);
          // Loud enough to play, quiet over its last tenth, and silent where the render
          // stops reading (200 samples before the end) and some way before.
          EXPECT_GT(top, 0.1) << "string " << s << " fret " << f << " slot " << role.slot;
          EXPECT_LT(peak_of(x, n - n / 10, n), 0.03 * top) << "string " << s << " fret " << f << " slot " << role.slot;
          EXPECT_EQ(peak_of(x, n - 300, n), 0.0) << "string " << s << " fret " << f << " slot " << role.slot;
          // What was loaded is what the writer says it wrote (the scrambled stretch too).
          const int file_role = static_cast<int>(&role - df::kRecordRoles.data());
          for (int k : {0, 1, 63, 64, 5100, n / 2, n - 1})
            if (k < n) {
              ASSERT_EQ(x[k], instrument_sample(spec, 0, s, f, file_role, k))
                  << "string " << s << " fret " << f << " slot " << role.slot << " sample " << k;
            }
        }
  }
  UsePickups(1, 5);
  // Every position has a record for each of the five pickups, four damping records and the
  // harmonic record it plays.
  EXPECT_EQ(checked.size(), static_cast<size_t>(df::kStrings * 2 * (5 + 4 + 1)));
}

TEST_F(DemoInstrument, HeldNotesRingOutWithoutAStepOrClick) {
  const double rate = 48000;
  const int onset = 2400, hold = static_cast<int>(1.0 * rate);
  // Low, middle and high strings; then the same with the mod wheel up (harmonic records).
  for (int wheel : {0, 127}) {
    for (int note : {40, 55, 64}) {
      kit->engine->ResetVoices();
      kit->Render(256);
      kit->engine->output_hold = 0;
      kit->Midi(0xB0, 1, static_cast<uint8_t>(wheel));
      std::vector<double> y = kit->Render(onset);
      kit->NoteOn(note, 100);
      std::vector<double> rest = kit->Render(hold);
      y.insert(y.end(), rest.begin(), rest.end());
      kit->NoteOff(note);
      rest = kit->Render(static_cast<int>(0.2 * rate));
      y.insert(y.end(), rest.begin(), rest.end());

      size_t last = 0;
      double top = 0;
      for (size_t i = 0; i < y.size(); ++i) {
        top = std::max(top, std::fabs(y[i]));
        if (y[i] != 0) last = i;
      }
      const std::string what = "note " + std::to_string(note) + " wheel " + std::to_string(wheel);
      ASSERT_GT(top, 0.05) << what;
      // The recording ran out while the key was still down, and then the output is zero:
      // no held value ramping away.
      EXPECT_LT(last, static_cast<size_t>(onset + hold)) << what;
      EXPECT_LT(std::fabs(y[last]), 1e-5) << what;

      // Largest step between frames over the note's first three quarters (the attack) and
      // over its last quarter, where a cut-off recording would click.
      const size_t late = onset + 3 * (last - onset) / 4;
      double attack_jump = 0, late_jump = 0;
      for (size_t i = onset + 1; i < y.size(); ++i) {
        double& jump = i < late ? attack_jump : late_jump;
        jump = std::max(jump, std::fabs(y[i] - y[i - 1]));
      }
      double tail = 0;
      for (size_t i = last - static_cast<size_t>(0.005 * rate); i <= last; ++i) tail = std::max(tail, std::fabs(y[i]));
      std::printf("%s: peak %.3f, ends %.3f s after the attack, largest step %.4f before the last quarter "
                  "and %.5f in it, last 5 ms below %.1e\n",
                  what.c_str(), top, (last - onset) / rate, attack_jump, late_jump, tail);
      EXPECT_LT(late_jump, 0.1 * attack_jump) << what;
      EXPECT_LT(tail, 1e-3 * top) << what;
    }
  }
  kit->Midi(0xB0, 1, 0);
}

}  // namespace
