// Notes sound at equal-tempered pitch at every host rate, extrapolated ones included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "render_harness.h"
#include "test_engine.h"

namespace df = data_format;

namespace {

// Plucked tones with just the records a note-on reads, kept short so the suite stays quick.
instrument_spec pluck_instrument() { return note_on_pluck_spec(df::kFrets, 0.6, 0.15, 0.3); }

IMidiMsg note_on(int note, int velocity = 127) {
  return IMidiMsg(0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
}
IMidiMsg note_off(int note) { return IMidiMsg(0, 0x80, static_cast<uint8_t>(note), 0); }
IMidiMsg control(int cc, int value) { return IMidiMsg(0, 0xB0, static_cast<uint8_t>(cc), static_cast<uint8_t>(value)); }
IMidiMsg bend(int value14) {
  return IMidiMsg(0, 0xE0, static_cast<uint8_t>(value14 & 0x7F), static_cast<uint8_t>((value14 >> 7) & 0x7F));
}

class Pitch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder = new instrument_folder(pluck_instrument()); }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  void SetUp() override {
    engine = std::make_unique<test_engine>(folder->path());
    engine->LoadInstrumentIndex();
    ASSERT_EQ(engine->assigned_slots[0], 54);
    engine->detune = 0;
    engine->fine_tune = 0;
    engine->picking_behaviour = 1;
    engine->format_kind = 5;  // plain MIDI bends, as the standalone takes them
  }

  // Silences every voice so the next note starts alone.
  void Clear() {
    engine->ResetVoices();
    render_events(*engine, {}, 64, engine->sample_rate);
    engine->output_hold = 0;
    ASSERT_EQ(engine->voices_in_use, 0);
  }

  static instrument_folder* folder;
  std::unique_ptr<test_engine> engine;
};

instrument_folder* Pitch::folder = nullptr;

}  // namespace

TEST(PitchEstimate, SineAndDecayingToneToAHundredthOfACent) {
  double worst = 0;
  for (double rate : {44100.0, 96000.0}) {
    for (double hz : {41.2, 97.3, 440.0, 1234.5, 2093.0}) {
      const size_t n = static_cast<size_t>(0.3 * rate);
      std::vector<double> sine(n), pluck(n);
      for (size_t i = 0; i < n; ++i) {
        const double t = i / rate, x = 2 * std::numbers::pi * hz * t;
        sine[i] = 0.3 * std::sin(x + 0.4);
        // Partials that die at different speeds, as in the recordings.
        for (int k = 1; k <= 6; ++k) pluck[i] += std::sin(k * x) / k * std::exp(-t * (2 + 1.5 * k));
      }
      for (const auto* x : {&sine, &pluck}) {
        const double cents = cents_between(estimate_pitch_hz(*x, rate, 0, n), hz);
        EXPECT_NEAR(cents, 0, 0.01) << hz << " Hz at " << rate;
        worst = std::max(worst, std::fabs(cents));
      }
    }
  }
  std::printf("worst estimate: %.5f cents\n", worst);
  EXPECT_EQ(estimate_pitch_hz(std::vector<double>(4800, 0.0), 48000, 0, 4800), 0);
}

TEST_F(Pitch, EveryNoteWithinOneCentAtEveryRate) {
  // 30 and 95 play recordings of 40 and 88 through the extrapolation tables.
  const int notes[] = {30, 40, 52, 64, 76, 88, 95};
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    std::string line;
    for (int note : notes) {
      Clear();
      const auto frames = static_cast<int64_t>(0.4 * rate);
      std::vector<double> out = render_events(*engine, {{0, note_on(note)}}, frames, rate);
      const double hz = estimate_pitch_hz(out, rate, static_cast<size_t>(0.05 * rate), static_cast<size_t>(0.3 * rate));
      ASSERT_GT(hz, 0) << "note " << note << " at " << rate;
      const double cents = cents_between(hz, note_hz(note));
      EXPECT_NEAR(cents, 0, 1.0) << "note " << note << " at " << rate << " Hz";
      char part[32];
      std::snprintf(part, sizeof part, " %d:%+.4f", note, cents);
      line += part;
    }
    std::printf("cents off at %.0f Hz:%s\n", rate, line.c_str());
  }
}

TEST_F(Pitch, PhraseIsWrittenToAWavWithinFullScale) {
  // A rising figure, a muted chug, a bend and the mod wheel, written to build/ for the ear;
  // what is checked here is that it sounds, never clips and lands whole in the file.
  const double rate = 48000;
  auto at = [&](double beat) { return static_cast<int64_t>(beat * 0.25 * rate); };
  std::vector<timed_event> ev;
  const int figure[] = {40, 47, 52, 55, 59, 64, 67, 71, 76, 79, 83, 88};
  for (int i = 0; i < 12; ++i) {
    ev.push_back({at(i), note_on(figure[i], 90 + 3 * i)});
    ev.push_back({at(i + 2.5), note_off(figure[i])});
  }
  ev.push_back({at(13), control(64, 127)});
  for (int i = 0; i < 4; ++i) {
    ev.push_back({at(13 + 0.5 * i), note_on(40 + (i % 2) * 7, 110)});
    ev.push_back({at(13.4 + 0.5 * i), note_off(40 + (i % 2) * 7)});
  }
  ev.push_back({at(15), control(64, 0)});
  ev.push_back({at(16), note_on(64, 120)});
  for (int i = 0; i <= 16; ++i) ev.push_back({at(16.5 + i / 8.0), bend(8192 + i * 4095 / 16)});
  ev.push_back({at(19), bend(8192)});
  ev.push_back({at(19), note_on(57, 120)});
  for (int i = 0; i <= 16; ++i) ev.push_back({at(19.2 + i / 8.0), control(1, i * 127 / 16)});
  ev.push_back({at(22), note_off(57)});

  std::vector<double> out = render_events(*engine, ev, at(24), rate);
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01);
  EXPECT_LT(peak, 1.0);

  const std::string path = std::string(VARNIX_BUILD_DIR) + "/varnix-phrase.wav";
  ASSERT_TRUE(write_wav(path, out, static_cast<int>(rate)));
  EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * out.size());
}
