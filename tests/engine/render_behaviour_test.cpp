// Rendered crossfades and rates, each checked against its formula worked out here: the damping
// mix of muted notes, the harmonic crossfade under the mod wheel and its limits, the "last
// notes" limits of wheel and bend, detune and fine tune, and up strokes across the pickups.
//
// The instruments hold constant records whose values differ per record, so an output sample
// is the voice level times the weighted sum of the records it reads: every weight shows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "playing_engine.h"

namespace {

namespace df = data_format;

// Host rate equal to the recording rate: read positions advance one sample per frame.
constexpr double kRecordingRateHost = data_format::kRecordingRate;

int role_of(int slot) {
  for (int r = 0; r < df::kRecordsPerPosition; ++r)
    if (df::kRecordRoles[r].slot == slot) return r;
  ADD_FAILURE() << "no role for slot " << slot;
  return 0;
}

// The value of every sample of a record at fret 0, as the writer made it.
double value_of(int string, int slot) { return instrument_tag(0, string, 0, role_of(slot)); }

instrument_spec constant_spec(int samples) {
  instrument_spec spec = small_spec(2, samples);
  spec.kind = instrument_spec::content::constant;
  return spec;
}

bool same_instrument(const instrument_spec& a, const instrument_spec& b) {
  return a.frets == b.frets && a.sample_count == b.sample_count && a.kind == b.kind && a.roles == b.roles &&
         a.role_samples == b.role_samples;
}

// Hands each row an engine with no live voice, at full volume and with the full top velocity
// step, so a voice's level is its note-on level. Rows on the same instrument share the engine,
// which spares each row writing an instrument and stopping an engine's worker.
class bench {
 public:
  playing_engine& For(const instrument_spec& spec, double rate = kRecordingRateHost) {
    if (!p || !same_instrument(spec, spec_) || rate != rate_) {
      p.reset();  // the sample bank is shared: the old instrument goes before the new one loads
      p = std::make_unique<playing_engine>(spec, rate);
      spec_ = spec;
      rate_ = rate;
    } else {
      p->engine->ResetVoices();
      // Silenced voices retire at the end of a block; one moved into a freed place waits a block.
      for (int i = 0; i < 8 && p->engine->voices_in_use > 0; ++i) p->Render(1);
    }
    test_engine& e = *p->engine;
    EXPECT_EQ(e.voices_in_use, 0);
    e.volume_current = e.volume_target = 100;
    e.velocity_map[9] = 1;
    return *p;
  }

 private:
  std::unique_ptr<playing_engine> p;
  instrument_spec spec_;
  double rate_ = 0;
};

// Level of an open note of velocity 127 on a string.
double open_level(const test_engine& e, int string) { return e.gain * 4 * e.string_gain[string] * e.master_gain; }

// Level of a muted note of velocity 127: light damping is louder, a muted up stroke softer.
double muted_level(const test_engine& e, int damping, bool up) {
  return e.mute_gain * e.gain * e.master_gain * (damping < 25 ? 1.5 : 1) * (up ? 0.5 : 1);
}

engine_voice* voice_of(test_engine& e, int note) {
  for (int j = 0; j < e.voices_in_use; ++j)
    if (e.voices[j].note == note && e.voices[j].slot) return &e.voices[j];
  return nullptr;
}

// Where a smoothed weight stands after `frames` steps of 0.0001 from `from` towards `to`.
double glide(double from, double to, int frames) {
  const double reach = frames * 0.0001;
  if (std::fabs(to - from) <= reach + 1e-12) return to;
  return to > from ? from + reach : from - reach;
}

// Notes on the six strings at fret 0, oldest first, with their harmonic record.
struct string_note {
  int key, string, harmonic_slot;
};
constexpr string_note kSixNotes[6] = {{40, 5, 82}, {45, 4, 82}, {50, 3, 82}, {55, 2, 82}, {59, 1, 82}, {64, 0, 71}};

constexpr double kTolerance = 1e-9;  // relative: the sums may differ from the formulas by rounding only

}  // namespace

TEST(RenderBehaviour, MutedNotesMixTheDampingRecordsThatDampingForceChooses) {
  struct row {
    const char* what;
    int damping;
    bool up;
    bool retrigger;     // started as the pedal retrigger starts it: already releasing
    double pickup_mix;  // "Pickup Control" / 100
    int frame;          // output frame compared
    int first, second;  // damping record slots (second -1: none)
    double first_weight;
  };
  // Slot 16 is shorter than the rest: it drops out of the mix when it ends.
  constexpr int kShortSlot = 16, kShortSamples = 1000, kSamples = 2400;
  const row rows[] = {
      {"100 plays the heaviest record alone, raised by 1.4", 100, false, false, 0, 10, 16, 19, 1},
      {"75 plays the third degree alone", 75, false, false, 0, 10, 16, 19, 0},
      {"90 mixes heaviest 15/24 and third degree 9/24", 90, false, false, 0, 10, 16, 19, 15 / 24.0},
      {"90 after the heaviest record has ended keeps only the third degree's share", 90, false, false, 0, 1500, 16,
       19, 15 / 24.0},
      {"60 mixes third degree 10/24 and second 14/24", 60, false, false, 0, 10, 19, 18, 10 / 24.0},
      {"50 plays the second degree alone", 50, false, false, 0, 10, 19, 18, 0},
      {"49 plays the second degree alone too", 49, false, false, 0, 10, 18, 17, 1},
      {"30 mixes second 5/24 and lightest 19/24", 30, false, false, 0, 10, 18, 17, 5 / 24.0},
      {"10 fades the lightest 10/24 into pickup A's open down record", 10, false, false, 0, 10, 17, 0, 10 / 24.0},
      {"0 plays only the open down record", 0, false, false, 0, 10, 17, 0, 0},
      {"10 on an up stroke fades into the open up record", 10, true, false, 0, 10, 17, 1, 10 / 24.0},
      {"both pickups play the same damping mix", 60, false, false, 0.3, 10, 19, 18, 10 / 24.0},
      {"pedal retrigger at 100 plays the first record alone, without 1.4", 100, false, true, 0, 10, 16, -1, 1},
      {"pedal retrigger at 60 plays the third degree alone", 60, false, true, 0, 10, 19, -1, 1},
      {"pedal retrigger at 10 plays the lightest alone", 10, false, true, 0, 10, 17, -1, 1},
  };
  instrument_spec spec = constant_spec(kSamples);
  spec.role_samples[role_of(kShortSlot)] = kShortSamples;
  bench b;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    playing_engine& p = b.For(spec);
    test_engine& e = *p.engine;
    e.damping_force = r.damping;
    e.picking_behaviour = r.up ? 2 : 1;
    e.pickup_mix_current = e.pickup_mix_target = r.pickup_mix;
    e.pickup_mix_inv = 1 - r.pickup_mix;
    p.Midi(0xB0, 64, 127);  // sustain pedal down: notes start muted
    ASSERT_TRUE(e.cc64_mute);
    IMidiMsg on(0, 0x90, 40, 127);
    e.ProcessNoteMsg(&on, r.retrigger);
    engine_voice* v = voice_of(e, 40);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->slot->block->string, 5);
    ASSERT_EQ(v->muted, 1);

    const std::vector<double> out = p.Render(r.frame + 1);
    // A down stroke's first tap stands at i in frame i, so the last tap at i + 3; a damping
    // record is in the mix while that tap lies inside it.
    if (!r.up) {
      EXPECT_EQ(v->pos[0], r.frame + 1);
    }

    auto record = [&](int slot) {
      const int samples = slot == kShortSlot ? kShortSamples : kSamples;
      return r.frame + 3 < samples ? value_of(5, slot) : 0.0;
    };
    double expected;
    if (r.retrigger) {
      const double release = std::exp(-std::exp((40 + 50) * 0.017 + 0.6) / kRecordingRateHost);
      expected = muted_level(e, r.damping, r.up) * std::pow(release, r.frame) * record(r.first);
    } else {
      const double mix = r.first_weight * record(r.first) + (1 - r.first_weight) * record(r.second);
      expected = muted_level(e, r.damping, r.up) * 1.4 * mix;
    }
    EXPECT_NEAR(out[r.frame], expected, kTolerance * std::fabs(expected));
  }
}

TEST(RenderBehaviour, ModWheelCrossfadesIntoTheHarmonicWithinMinAndMaxHarmonicMix) {
  struct row {
    const char* what;
    double wheel_at_note_on;
    double wheel;  // after note-on; 1 is sent as controller 1 at 127
    double min, max;
    double settles_at;  // the harmonic weight the wheel limits give
    int frames;
    bool muted;
    int harmonic_samples;
  };
  constexpr int kSamples = 6400;
  const row rows[] = {
      {"wheel down plays the note", 0, 0, 0, 1, 0, 300, false, kSamples},
      {"wheel up at note-on plays only the harmonic", 1, 1, 0, 1, 1, 300, false, kSamples},
      {"controller 1 raised after note-on glides 0.0001 a frame", 0, 1, 0, 1, 1, 3000, false, kSamples},
      {"Max Harmonic Mix 60 pulls a full wheel down to 0.6", 1, 1, 0, 0.6, 0.6, 5000, false, kSamples},
      {"Min Harmonic Mix 30 brings the harmonic in with the wheel down", 0, 0, 0.3, 1, 0.3, 4000, false, kSamples},
      {"a wheel between the limits is followed as it is", 0.5, 0.5, 0.2, 0.8, 0.5, 500, false, kSamples},
      {"a wheel above Max Harmonic Mix stops there", 0.2, 0.9, 0, 0.7, 0.7, 6000, false, kSamples},
      {"muted notes ignore the wheel", 1, 1, 0, 1, 1, 300, true, kSamples},
      {"once the harmonic record has ended the note plays on", 1, 1, 0, 1, 1, 3500, false, 3000},
  };
  bench b;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    instrument_spec spec = constant_spec(kSamples);
    spec.role_samples[role_of(82)] = r.harmonic_samples;
    playing_engine& p = b.For(spec);
    test_engine& e = *p.engine;
    e.mod_last_notes = 1;
    e.mod_min = r.min;
    e.mod_max = r.max;
    e.mod_wheel = r.wheel_at_note_on;
    p.Midi(0xB0, 64, r.muted ? 127 : 0);
    ASSERT_EQ(e.cc64_mute, r.muted);
    p.NoteOn(40);
    engine_voice* v = voice_of(e, 40);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->slot->block->string, 5);
    ASSERT_EQ(v->slot->block->fret, 0);
    if (r.wheel == 1) {
      p.Midi(0xB0, 1, 127);
      ASSERT_EQ(e.mod_wheel, 1);
    } else {
      e.mod_wheel = r.wheel;
    }

    const std::vector<double> out = p.Render(r.frames);

    // Pickup B, down stroke: the note's record is slot 68; the harmonic of string 5, fret 0 is 82.
    const double note = value_of(5, 68), harmonic = value_of(5, 82);
    const double level = r.muted ? muted_level(e, e.damping_force, false) : open_level(e, 5);
    double worst = 0;
    int worst_frame = -1;
    for (int i = 0; i < r.frames; ++i) {
      // The weight takes its step before the frame is mixed.
      const double w = glide(r.wheel_at_note_on, r.settles_at, i + 1);
      const double h = i + 3 < r.harmonic_samples ? harmonic : note;
      const double s = r.muted ? 1.4 * value_of(5, 16) : w * h + (1 - w) * note;
      const double error = std::fabs(out[i] - level * s) / (level * s);
      if (error > worst) {
        worst = error;
        worst_frame = i;
      }
    }
    EXPECT_LT(worst, kTolerance) << "worst at frame " << worst_frame;
    const double w_end = glide(r.wheel_at_note_on, r.settles_at, r.frames);
    EXPECT_NEAR(v->harmonic_mix, w_end, 1e-9);
    EXPECT_NEAR(v->harmonic_mix_inv, 1 - w_end, 1e-9);
  }
}

TEST(RenderBehaviour, OnlyTheNewestModLastNotesFollowTheWheelAndOlderOnesFadeToTheNote) {
  struct row {
    const char* what;
    int mod_last_notes;
    double wheel;  // after the six notes started with the wheel at 0.5
    double min;
    int frames;
    bool follows[6];  // oldest first
    double follower_at, older_at;
  };
  const row rows[] = {
      {"1: only the newest", 1, 0.5, 0, 2000, {0, 0, 0, 0, 0, 1}, 0.5, 0.3},
      {"2: the newest two", 2, 0.8, 0, 2000, {0, 0, 0, 0, 1, 1}, 0.7, 0.3},
      {"4: the newest four", 4, 0.8, 0, 2000, {0, 0, 1, 1, 1, 1}, 0.7, 0.3},
      {"5: every note", 5, 0.8, 0, 2000, {1, 1, 1, 1, 1, 1}, 0.7, 0.3},
      {"older notes go to 0 even below Min Harmonic Mix", 3, 0.5, 0.4, 6000, {0, 0, 0, 1, 1, 1}, 0.5, 0},
  };
  bench b;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    playing_engine& p = b.For(constant_spec(6400));
    test_engine& e = *p.engine;
    e.mod_last_notes = r.mod_last_notes;
    e.mod_min = r.min;
    e.mod_max = 1;
    e.mod_wheel = 0.5;
    for (const string_note& n : kSixNotes) p.NoteOn(n.key);
    e.mod_wheel = r.wheel;

    const std::vector<double> out = p.Render(r.frames);

    double expected = 0;
    for (int k = 0; k < 6; ++k) {
      const string_note& n = kSixNotes[k];
      engine_voice* v = voice_of(e, n.key);
      ASSERT_NE(v, nullptr) << n.key;
      ASSERT_EQ(v->slot->block->string, n.string) << n.key;
      ASSERT_EQ(v->slot->block->fret, 0) << n.key;
      const double w = r.follows[k] ? r.follower_at : r.older_at;
      EXPECT_NEAR(v->harmonic_mix, w, 1e-9) << "note " << n.key;
      expected += open_level(e, n.string) *
                  (w * value_of(n.string, n.harmonic_slot) + (1 - w) * value_of(n.string, 68));
    }
    EXPECT_NEAR(out.back(), expected, kTolerance * expected);
  }
}

TEST(RenderBehaviour, OnlyTheNewestPitchBendLastNotesBend) {
  struct row {
    const char* what;
    int bend_last_notes;
    double bend;        // pitch_bend position
    double bent_step;   // read positions per frame of a bending note
    bool bends[6];      // oldest first
  };
  const row rows[] = {
      {"1: only the newest", 1, 1.0, 1.1225, {0, 0, 0, 0, 0, 1}},
      {"2: the newest two", 2, 1.0, 1.1225, {0, 0, 0, 0, 1, 1}},
      {"3: the newest three, an octave down", 3, 0.0, 0.5, {0, 0, 0, 1, 1, 1}},
      {"4: the newest four", 4, 1.0, 1.1225, {0, 0, 1, 1, 1, 1}},
      {"5: every note", 5, 1.0, 1.1225, {1, 1, 1, 1, 1, 1}},
  };
  constexpr int kFrames = 1000;
  bench b;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    playing_engine& p = b.For(constant_spec(2000));
    test_engine& e = *p.engine;
    e.bend_last_notes = r.bend_last_notes;
    for (const string_note& n : kSixNotes) p.NoteOn(n.key);
    e.SetPitchBend(r.bend);

    p.Render(kFrames);

    for (int k = 0; k < 6; ++k) {
      engine_voice* v = voice_of(e, kSixNotes[k].key);
      ASSERT_NE(v, nullptr);
      const double step = r.bends[k] ? r.bent_step : 1.0;
      EXPECT_NEAR(v->pos[0] + v->frac, kFrames * step, 1e-6) << "note " << kSixNotes[k].key;
    }
  }
}

TEST(RenderBehaviour, DetuneAndFineTuneSetTheReadPositionStep) {
  constexpr int kNoForce = -1000;
  struct row {
    const char* what;
    int note_detune;   // "Note Detune"
    int random;        // the random number the detune draws
    int forced_cents;  // set on the voice after note-on, unless kNoForce
    double fine_tune;
    double D;          // cents the rate follows
  };
  const row rows[] = {
      {"no detune", 0, 0, kNoForce, 0, 0},
      {"fine tune below a hundredth of a cent changes nothing", 0, 0, kNoForce, 0.005, 0.005},
      {"fine tune +25", 0, 0, kNoForce, 25, 25},
      {"fine tune +50", 0, 0, kNoForce, 50, 50},
      {"fine tune -25", 0, 0, kNoForce, -25, -25},
      {"fine tune -50", 0, 0, kNoForce, -50, -50},
      {"voice detune and fine tune add", 0, 0, 7, -3, 4},
      {"voice detune and fine tune cancel", 0, 0, 3, -3, 0},
      {"Note Detune 30 at the top random number: +10", 30, 32767, kNoForce, 0, 10},
      {"Note Detune 30 at random 0: -10", 30, 0, kNoForce, 0, -10},
      {"Note Detune 30 at mid random: 0, plus fine tune 20", 30, 16384, kNoForce, 20, 20},
  };
  constexpr double kHostRate = 48000;
  constexpr int kFrames = 1000;
  bench b;
  int random = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    playing_engine& p = b.For(constant_spec(3000), kHostRate);
    test_engine& e = *p.engine;
    random = r.random;
    e.random_state = &random;
    e.random_source = [](void* state) { return *static_cast<int*>(state); };
    e.detune = r.note_detune;
    e.fine_tune = r.fine_tune;
    p.NoteOn(40);
    engine_voice* v = voice_of(e, 40);
    ASSERT_NE(v, nullptr);
    if (r.forced_cents != kNoForce) v->detune_cents = r.forced_cents;

    p.Render(kFrames);

    double R = kHostRate;
    if (r.D > 0.01) R = kHostRate - kHostRate / 35.6 * r.D / 50;
    if (r.D < -0.01) R = kHostRate - kHostRate / 33.6 * r.D / 50;
    const double step = df::kRecordingRate / R;
    EXPECT_NEAR(v->pos[0] + v->frac, kFrames * step, 1e-9 * kFrames * step);
  }
}

TEST(RenderBehaviour, UpStrokeReadsTheSecondRecordOfEachPickupPair) {
  struct term {
    int slot;
    double weight;
  };
  struct row {
    const char* what;
    bool up;
    int pickup_a, pickup_b;
    double pickup_mix;  // "Pickup Control" / 100: 0 plays pickup B, 1 pickup A
    int missing_slot;   // a record the instrument lacks, or -1
    term expect[2];     // weighted records (weight 0: unused)
  };
  const row rows[] = {
      {"down stroke, pickup B", false, 1, 5, 0, -1, {{68, 1}, {0, 0}}},
      {"up stroke, pickup B", true, 1, 5, 0, -1, {{69, 1}, {0, 0}}},
      {"up stroke, pickup A", true, 1, 5, 1, -1, {{1, 1}, {0, 0}}},
      {"up stroke, a quarter pickup A", true, 1, 5, 0.25, -1, {{69, 0.75}, {1, 0.25}}},
      {"up stroke, pickups 2 and 4", true, 2, 4, 0.6, -1, {{53, 0.4}, {21, 0.6}}},
      {"down stroke, pickups 2 and 4", false, 2, 4, 0.6, -1, {{52, 0.4}, {20, 0.6}}},
      {"pickup B without an up record plays pickup A's", true, 1, 5, 0, 69, {{1, 1}, {0, 0}}},
      {"pickup A without an up record: both pickups play down", true, 1, 5, 0.5, 1, {{68, 0.5}, {0, 0.5}}},
  };
  constexpr int kFrame = 10;
  bench b;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    instrument_spec spec = constant_spec(400);
    if (r.missing_slot >= 0) spec.roles[role_of(r.missing_slot)] = false;
    playing_engine& p = b.For(spec);
    test_engine& e = *p.engine;
    if (r.pickup_a != e.pickup_a || r.pickup_b != e.pickup_b) {
      e.pickup_a = r.pickup_a;
      e.pickup_b = r.pickup_b;
      e.MarkPickupGroupsInUse();
      e.ReloadInstrument(true);
    }
    e.pickup_mix_current = e.pickup_mix_target = r.pickup_mix;
    e.pickup_mix_inv = 1 - r.pickup_mix;
    e.picking_behaviour = r.up ? 2 : 1;
    p.NoteOn(40);
    engine_voice* v = voice_of(e, 40);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->slot->block->string, 5);
    ASSERT_EQ(v->stroke, r.up ? 1 : 0);

    const std::vector<double> out = p.Render(kFrame + 1);

    double mix = 0;
    for (const term& t : r.expect) mix += t.weight * value_of(5, t.slot);
    const double expected = open_level(e, 5) * mix;
    EXPECT_NEAR(out[kFrame], expected, kTolerance * expected);
    // The stroke weight in use is the voice's.
    EXPECT_EQ(e.stroke_mix_current, r.up ? 1 : 0);
    EXPECT_EQ(e.stroke_mix_target, r.up ? 1 : 0);
    EXPECT_EQ(e.stroke_mix_inv, r.up ? 0 : 1);
  }
}
