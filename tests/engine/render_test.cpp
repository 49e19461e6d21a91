// The render: read positions, bend, extrapolation, crossfades, ramps and the end of a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playing_engine.h"

namespace {

// Ramp content on two frets.
instrument_spec ramp_spec(int samples = 20000) {
  instrument_spec spec = small_spec(2, samples);
  return spec;
}

}  // namespace

TEST(Render, ReadPositionStepFollowsRateBendAndExtrapolation) {
  struct row {
    const char* what;
    int note;
    double bend;  // pitch_bend position 0..1
    double factor;  // expected step relative to 2 samples per frame at 48 kHz
  };
  const row rows[] = {
      {"plain", 40, 0.5, 1.0},
      {"full bend up, interval 2", 40, 1.0, 1.1225},
      {"full bend down, interval 2", 40, 0.0, 1 - 0.109101},
      {"key 28 plays the slot of 40 an octave down", 28, 0.5, 0.5},
      {"key 33 plays the slot of 40 seven semitones down", 33, 0.5, 1 - 0.332580},
  };
  playing_engine p(ramp_spec(60000));
  p.engine->octave_down_bend = false;  // keep the bend interval at 2 downwards too
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    p.engine->ResetVoices();
    p.Render(1);  // retire the old voice
    p.engine->SetPitchBend(r.bend);
    p.NoteOn(r.note);
    engine_voice& v = p.Voice(r.note);
    ASSERT_TRUE(v.active);
    ASSERT_EQ(v.pos[0], 0);
    p.Render(1000);
    EXPECT_NEAR(v.pos[0] + v.frac, 2000 * r.factor, 1e-6 * 2000);
    EXPECT_EQ(v.pos[3], v.pos[0] + 3);
  }
}

TEST(Render, OctaveDownBendSpansAnOctaveWithSmoothBends) {
  playing_engine p(ramp_spec(60000));
  p.engine->SetPitchBend(0.0);
  EXPECT_EQ(p.engine->bend_offset, -12);
  p.NoteOn(40);
  p.Render(1000);
  engine_voice& v = p.Voice(40);
  EXPECT_NEAR(v.pos[0] + v.frac, 2000 * 0.5, 1e-3);
}

TEST(Render, SemitoneBenderSnapsToWholeSemitones) {
  playing_engine p(ramp_spec(60000));
  p.engine->bender_behaviour = 0;
  p.engine->bend_interval = 12;
  p.engine->SetPitchBend(0.5 + 0.3 * 0.5);  // 0.3 of the range up: 3.6 semitones
  p.NoteOn(40);
  p.Render(1000);
  engine_voice& v = p.Voice(40);
  // Snapped to 4 semitones: q = 4 x 0.5 / 12 + 0.5, step = 1 + 2 (q - 0.5) x up[11]
  double q = 4 * (0.5 / 12) + 0.5;
  EXPECT_NEAR(v.pos[0] + v.frac, 2000 * (1 + 2 * (q - 0.5) * 1.0), 1e-3);
}

TEST(Render, PickupCrossfadeTakesTenThousandFramesWithOneVoice) {
  playing_engine p(ramp_spec(30000), 96000);
  p.engine->pickup_mix_target = 0;
  p.engine->pickup_mix_current = 0;
  p.NoteOn(40);
  p.Render(10);
  p.engine->pickup_mix_target = 1;
  p.Render(5000);
  EXPECT_NEAR(p.engine->pickup_mix_current, 0.5, 1e-6);
  p.Render(4999);
  EXPECT_LT(p.engine->pickup_mix_current, 1 - 0.00005);
  p.Render(1);
  EXPECT_NEAR(p.engine->pickup_mix_current, 1, 0.00001);
  EXPECT_NEAR(p.engine->pickup_mix_inv, 0, 0.00001);
  ASSERT_TRUE(p.Voice(40).active);
}

TEST(Render, PickupControlZeroPlaysPickupBAndHundredPickupA) {
  instrument_spec spec = ramp_spec(20000);
  spec.kind = instrument_spec::content::constant;
  playing_engine p(spec, 96000);
  p.engine->volume_current = p.engine->volume_target = 100;
  p.engine->pickup_a = 2;
  p.engine->pickup_b = 4;
  p.engine->MarkPickupGroupsInUse();
  p.engine->ReloadInstrument(true);
  const position_block* b = p.engine->instance->note_slots[5].block;  // key 40
  ASSERT_NE(b, nullptr);
  const double tag_a = b->records[20].data[0], tag_b = b->records[52].data[0];
  ASSERT_NE(tag_a, tag_b);
  for (double mix : {0.0, 1.0}) {
    p.engine->ResetVoices();
    p.Render(1);
    p.engine->pickup_mix_current = p.engine->pickup_mix_target = mix;
    p.engine->pickup_mix_inv = 1 - mix;
    p.NoteOn(40);
    engine_voice& v = p.Voice(40);
    double level = v.amplitude;
    auto out = p.Render(3);
    // Constant taps: the Catmull-Rom weights sum to one, so the output is tag x level.
    EXPECT_NEAR(out[2], (mix == 0 ? tag_b : tag_a) * level * std::pow(v.release_factor, 2), 1e-9) << mix;
  }
}

TEST(Render, RecordingOfLSamplesReleasesAtLMinus200) {
  playing_engine p(ramp_spec(20000), 96000);
  p.NoteOn(40);
  engine_voice& v = p.Voice(40);
  p.Render(19797);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.pos[0], 19797);
  p.Render(1);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.pos[0], 19800);
  EXPECT_LT(v.release_factor, 1);
}

TEST(Render, AllVoicesStoppingRampsToZero) {
  playing_engine p(ramp_spec(20000));
  p.NoteOn(40);
  p.NoteOn(64);
  auto before = p.Render(600);
  double last = before.back();
  ASSERT_GT(std::fabs(last), 0.0001);
  p.engine->ResetVoices();
  auto after = p.Render(200);
  double sign = last > 0 ? 1 : -1;
  EXPECT_NEAR(after[0], last - sign * 0.000005, 1e-12);
  for (size_t i = 1; i < after.size(); ++i) EXPECT_NEAR(after[i - 1] - after[i], sign * 0.000005, 1e-12) << i;
  // Silent voices are retired at the end of a block; the one moved into a freed place waits a block.
  EXPECT_EQ(p.engine->voices_in_use, 1);
  p.Render(10);
  EXPECT_EQ(p.engine->voices_in_use, 0);
}

TEST(Render, NoteStartsAtItsOffsetAndBothChannelsAgree) {
  playing_engine p(ramp_spec(20000));
  p.Midi(0x90, 40, 127, 100);
  double left[256] = {}, right[256] = {};
  double* outs[2] = {left, right};
  p.engine->RenderBlock(nullptr, outs, 256);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(left[i], 0) << i;
  EXPECT_NE(left[120], 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(left[i], right[i]);
}

TEST(Render, MessagesBeyondTheBlockWaitForTheNext) {
  playing_engine p(ramp_spec(20000));
  p.Midi(0x90, 40, 127, 700);
  auto first = p.Render(512);
  EXPECT_EQ(p.engine->voices_in_use, 0);
  ASSERT_EQ(p.engine->midi_queue->ToDo(), 1);
  EXPECT_EQ(p.engine->midi_queue->Peek()->mOffset, 188);
  auto second = p.Render(512);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  EXPECT_EQ(second[187], 0);
  EXPECT_NE(second[200], 0);
}

TEST(Render, SecondPickupNotLoadedIsNeverRead) {
  // Only pickup 1 has records: pickup B (5) is absent; the note still plays pickup A.
  instrument_spec spec = ramp_spec(20000);
  spec.roles = instrument_spec::filled(false);
  spec.roles[0] = spec.roles[1] = true;
  auto play = [&](double wheel) {
    playing_engine p(spec);
    p.engine->pickup_mix_current = p.engine->pickup_mix_target = 0;  // all pickup B
    p.engine->pickup_mix_inv = 1;
    p.NoteOn(40);
    std::vector<double> out = p.Render(64);
    EXPECT_NE(out[10], 0);
    p.engine->mod_wheel = wheel;
    const std::vector<double> rest = p.Render(1024);
    EXPECT_NE(rest[1000], 0) << "the note still sounds";
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  // The harmonic record is absent too: the mod wheel leaves the note as it is, sample for
  // sample the render without the wheel.
  const std::vector<double> plain = play(0), wheel = play(1);
  ASSERT_EQ(wheel.size(), plain.size());
  // (The wheel's mix may round the last bit of a sample differently.)
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(wheel[i], plain[i], 1e-12 * std::fabs(plain[i])) << "frame " << i;
}

TEST(Render, ChannelZeroNotConnectedRendersNothingButStartsNotes) {
  struct deaf_engine : test_engine {
    using test_engine::test_engine;
    bool IsOutChannelConnected(int) override { return false; }
  };
  instrument_folder folder(ramp_spec(2000));
  deaf_engine e(folder.path());
  e.LoadInstrumentIndex();
  IMidiMsg on(0, 0x90, 40, 127);
  e.HandleMidiMsg(&on);
  double left[64], right[64];
  std::fill(std::begin(left), std::end(left), 7.0);
  double* outs[2] = {left, right};
  e.RenderBlock(nullptr, outs, 64);
  EXPECT_EQ(left[0], 7.0);
  EXPECT_EQ(e.voices_in_use, 1);
  EXPECT_EQ(e.voices[0].pos[0], 0);
}
