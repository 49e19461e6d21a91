// The render against a frozen copy of its plain frame-by-frame form: over a long passage that
// plays open and muted notes, strokes, harmonics under the wheel, bends, the pedal, extrapolated
// notes, voice stealing and recordings that run out, every output sample agrees within 1e-12.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "reference_render.h"
#include "render_kernels.h"
#include "test_engine.h"

namespace df = data_format;

namespace {

int32_t passage_clock_ms = 0;
int32_t passage_clock() { return passage_clock_ms; }

int lcg(void* state) {
  uint32_t& s = *static_cast<uint32_t*>(state);
  s = s * 1103515245u + 12345u;
  return static_cast<int>((s >> 16) & 0x7FFF);
}

// Plucked tones whose lengths differ by string, fret and role, so voices run out at scattered
// frames and damping or harmonic records end before the open ones. Some positions lack an up
// stroke, a second-pickup up stroke, a second damping record or the harmonic.
instrument_spec passage_instrument() {
  instrument_spec kit;
  kit.kind = instrument_spec::content::pluck;
  kit.frets = df::kFrets;
  kit.samples_at = [](int string, int fret, int role) {
    const int slot = df::kRecordRoles[role].slot;
    const int spread = 613 * string + 97 * fret;
    switch (slot) {
      case 0: case 68: return 9000 + spread;
      case 1: return string == 2 ? 0 : 8800 + spread;
      case 69: return string == 3 ? 0 : 9400 + spread;
      case 16: case 17: case 18: return 2500 + 400 * (slot - 16) + spread / 3;
      case 19: return string == 1 ? 0 : 4100 + spread / 2;
      case 71: case 74: case 82: return string == 4 && fret % 2 == 0 ? 0 : 5200 + spread / 2;
      default: return 0;
    }
  };
  return kit;
}

// A MIDI message at its frame, or a settings change at the start of the block holding it.
struct passage_step {
  int64_t frame;
  IMidiMsg msg;
  std::function<void(vandril&)> apply;
};

IMidiMsg message(int offset, int status, int d1, int d2) {
  return IMidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2));
}

// A seeded, busy passage of about `seconds`, in steps sorted by frame.
std::vector<passage_step> make_passage(double rate, double seconds, uint32_t seed) {
  std::vector<passage_step> steps;
  uint32_t s = seed;
  auto rnd = [&](int n) { return lcg(&s) % n; };
  const int64_t total = static_cast<int64_t>(rate * seconds);
  auto midi = [&](int64_t frame, int status, int d1, int d2) { steps.push_back({frame, message(0, status, d1, d2), {}}); };
  auto set = [&](int64_t frame, std::function<void(vandril&)> f) { steps.push_back({frame, {}, std::move(f)}); };

  // Notes: bursts and single notes, across the whole range (extrapolated ones included).
  for (int64_t f = 0; f < total;) {
    const int chord = rnd(10) == 0 ? 20 + rnd(60) : 1 + rnd(4);
    for (int c = 0; c < chord; ++c) {
      const int key = rnd(5) == 0 ? 20 + rnd(100) : 38 + rnd(52);
      const int64_t at = f + rnd(200);
      midi(at, 0x90, key, 1 + rnd(127));
      if (rnd(3) != 0) midi(at + 200 + rnd(static_cast<int>(rate)), 0x80, key, 0);
    }
    f += 50 + rnd(static_cast<int>(rate / 4));
  }
  // Wheel and bend sweeps, in short gestures.
  for (int64_t f = 0; f < total; f += 64 + rnd(3000)) {
    midi(f, 0xB0, 1, rnd(128));
    const int b = rnd(16384);
    midi(f + rnd(64), 0xE0, b & 0x7F, b >> 7);
  }
  // The pedal: mutes (with retriggers of sounding notes) and sustain.
  for (int64_t f = static_cast<int64_t>(rate / 2); f < total; f += static_cast<int64_t>(rate / 3) + rnd(20000)) {
    midi(f, 0xB0, 64, 127);
    midi(f + 2000 + rnd(30000), 0xB0, 64, 0);
  }
  // Settings that change how voices play.
  for (int64_t f = 1000; f < total; f += 5000 + rnd(40000)) {
    const int which = rnd(13);
    const int a = rnd(1000);
    set(f, [which, a](vandril& e) {
      switch (which) {
        case 0: e.damping_force = (a * 7) % 101; break;
        case 1: e.mute_behavior = a % 3; break;
        case 2: e.pickup_mix_target = (a % 5) / 4.0; break;
        case 3: e.volume_target = 20 + a % 81; break;
        case 4: e.bender_behaviour = a % 2; e.bend_interval = 1 + a % 12; break;
        case 5: e.mod_last_notes = 1 + a % 5; e.bend_last_notes = 1 + (a / 5) % 5; break;
        case 6: e.mod_min = (a % 3) * 0.2; e.mod_max = 1 - (a % 4) * 0.2; break;
        case 7: e.fine_tune = (a % 41) - 20; e.detune = a % 30; break;
        case 8: e.picking_behaviour = a % 4; break;
        case 9: e.polyphony = a % 2 ? 64 : 4 + a % 12; break;
        case 10: e.attack = (a % 100) / 100.0; e.release_shape = a % 60; break;
        case 11: e.play_extrapolated = a % 4 != 0; break;
        default:
          if (a % 3 == 0) e.ResetVoices();
          break;
      }
    });
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const passage_step& x, const passage_step& y) { return x.frame < y.frame; });
  return steps;
}

struct twin_engines {
  explicit twin_engines(const std::string& folder) : engine(folder), reference(folder) {
    for (test_engine* e : {&engine, &reference}) {
      e->LoadInstrumentIndex();
      e->random_source = lcg;
      e->clock_source = passage_clock;
      e->picking_behaviour = 0;
      e->detune = 12;
      e->mod_last_notes = 5;
      e->bend_last_notes = 5;
      e->format_kind = 5;
    }
    engine.random_state = &engine_seed;
    reference.random_state = &reference_seed;
  }
  test_engine engine, reference;
  uint32_t engine_seed = 7, reference_seed = 7;
};

struct passage_result {
  double max_difference = 0;
  int64_t first_bad_frame = -1;
  double loudest = 0;
  int most_voices = 0;
  int recordings_ended = 0;
};

passage_result play_passage(twin_engines& t, double rate, double seconds, uint32_t seed) {
  passage_result r;
  const auto steps = make_passage(rate, seconds, seed);
  const int64_t total = static_cast<int64_t>(rate * seconds);
  const int block_sizes[] = {512, 64, 1, 300, 1024, 7, 512, 2048, 128};
  for (test_engine* e : {&t.engine, &t.reference}) {
    e->sample_rate = rate;
    e->sample_period = 1 / rate;
  }
  std::vector<double> a(4096), b(4096), ar(4096), br(4096);
  size_t next = 0;
  int block_index = 0;
  for (int64_t start = 0; start < total;) {
    const int frames = static_cast<int>(std::min<int64_t>(block_sizes[block_index++ % 9], total - start));
    passage_clock_ms = static_cast<int32_t>(start * 1000 / static_cast<int64_t>(rate));
    for (; next < steps.size() && steps[next].frame < start + frames; ++next) {
      const passage_step& step = steps[next];
      if (step.apply) {
        step.apply(t.engine);
        step.apply(t.reference);
        continue;
      }
      for (test_engine* e : {&t.engine, &t.reference}) {
        IMidiMsg m = step.msg;
        m.mOffset = static_cast<int32_t>(step.frame - start);
        e->HandleMidiMsg(&m);
      }
    }
    double* outs[2] = {a.data(), ar.data()};
    double* refs[2] = {b.data(), br.data()};
    t.engine.RenderBlock(nullptr, outs, frames);
    reference_render_block(t.reference, refs, frames);
    for (int i = 0; i < frames; ++i) {
      const double d = std::max(std::fabs(a[i] - b[i]), std::fabs(ar[i] - br[i]));
      if (d > r.max_difference) r.max_difference = d;
      if (d > 1e-12 && r.first_bad_frame < 0) r.first_bad_frame = start + i;
      r.loudest = std::max(r.loudest, std::fabs(b[i]));
    }
    for (int j = 0; j < t.reference.voices_in_use; ++j) {
      const engine_voice& v = t.reference.voices[j];
      // A voice whose recording ran out holds its end in pos[0], apart from the other taps.
      if (v.slot && !v.active && v.pos[1] != v.pos[0] + 1) ++r.recordings_ended;
    }
    r.most_voices = std::max(r.most_voices, t.reference.voices_in_use);
    EXPECT_EQ(t.engine.voices_in_use, t.reference.voices_in_use) << "frame " << start;
    if (t.engine.voices_in_use != t.reference.voices_in_use) break;
    start += frames;
  }
  // The voices' own state agrees too: read positions exactly, levels and peaks closely.
  for (int j = 0; j < t.reference.voices_in_use; ++j) {
    const engine_voice &v = t.engine.voices[j], &w = t.reference.voices[j];
    EXPECT_EQ(v.pos[0], w.pos[0]) << j;
    EXPECT_EQ(v.frac, w.frac) << j;
    EXPECT_EQ(v.hpos[0], w.hpos[0]) << j;
    EXPECT_NEAR(v.amplitude, w.amplitude, 1e-12) << j;
    EXPECT_EQ(v.peak_all, w.peak_all) << j;
    EXPECT_EQ(v.peak_recent, w.peak_recent) << j;
    EXPECT_EQ(v.tail_count, w.tail_count) << j;
  }
  return r;
}

class RenderEquivalence : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { folder = new instrument_folder(passage_instrument()); }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override { render_kernels::force_portable(GetParam()); }
  void TearDown() override { render_kernels::force_portable(false); }
  static instrument_folder* folder;
};
instrument_folder* RenderEquivalence::folder = nullptr;

TEST_P(RenderEquivalence, LongMixedPassageMatchesThePlainRender) {
  struct row {
    double rate;
    double seconds;
    uint32_t seed;
  };
  const row rows[] = {{48000, 12, 1}, {44100, 6, 2}, {96000, 4, 3}};
  for (const row& w : rows) {
    SCOPED_TRACE(testing::Message() << "rate " << w.rate << " seed " << w.seed);
    twin_engines t(folder->path());
    const passage_result r = play_passage(t, w.rate, w.seconds, w.seed);
    EXPECT_LE(r.max_difference, 1e-12) << "first at frame " << r.first_bad_frame;
    // The passage really played: loud, crowded, and recordings ran out under it.
    EXPECT_GT(r.loudest, 0.05);
    EXPECT_GE(r.most_voices, 40);
    EXPECT_GT(r.recordings_ended, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderEquivalence, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Portable" : "Chosen"; });

}  // namespace
