// MIDI intake, note-on and note-off, the pedal, picking and stealing.
#include <gtest/gtest.h>

#include <cmath>

#include "IPlugBase.h"
#include "playing_engine.h"

namespace {

int32_t fixed_clock_ms = 100000;
int32_t fixed_clock() { return fixed_clock_ms; }

// 25 frets of short records: 54 playable notes.
instrument_spec many_notes() { return small_spec(25, 3000); }

int live_active(const test_engine& e) {
  int n = 0;
  for (int j = 0; j < e.voices_in_use; ++j) n += e.voices[j].active;
  return n;
}

}  // namespace

TEST(MidiIntake, SustainPedalThresholds) {
  test_engine e;
  struct row {
    bool reversed;
    int value;
    bool down;
  };
  for (row r : {row{false, 89, true}, row{false, 88, false}, row{false, 0, false}, row{true, 38, true},
                row{true, 39, false}, row{true, 89, true}, row{true, 60, false}}) {
    e.reversed_sustain = r.reversed;
    IMidiMsg m(0, 0xB0, 64, static_cast<uint8_t>(r.value));
    e.HandleMidiMsg(&m);
    EXPECT_EQ(e.cc64_mute, r.down) << r.reversed << " " << r.value;
  }
}

TEST(MidiIntake, HeldKeysSurviveLostNoteOns) {
  test_engine e;
  IMidiMsg on(0, 0x91, 60, 90), off(0, 0x81, 60, 0), off2(0, 0x80, 62, 0), on0(0, 0x90, 61, 0);
  e.HandleMidiMsg(&on);
  EXPECT_TRUE(e.key_down[60]);
  EXPECT_EQ(e.held_keys, 1);
  EXPECT_FALSE(e.keys_cleared);
  e.HandleMidiMsg(&on0);  // velocity 0 counts as a note-off
  EXPECT_EQ(e.held_keys, 0);
  e.HandleMidiMsg(&off);
  e.HandleMidiMsg(&off2);
  EXPECT_EQ(e.held_keys, 0);
  EXPECT_TRUE(e.keys_cleared);
  EXPECT_FALSE(e.key_down[60]);
  // Bytes from outside beyond 7 bits never index past the key map.
  IMidiMsg wild(0, 0x90, 200, 255);
  e.HandleMidiMsg(&wild);
  EXPECT_TRUE(e.key_down[200 & 0x7F]);
}

TEST(MidiIntake, QueuesNotesControllersAndBendOnly) {
  test_engine e;
  const uint8_t statuses[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF8, 0x10};
  for (uint8_t s : statuses) {
    IMidiMsg m(0, s, 1, 1);
    e.HandleMidiMsg(&m);
  }
  EXPECT_EQ(e.midi_queue->ToDo(), 4);
  e.HandleMidiMsg(nullptr);
  EXPECT_EQ(e.midi_queue->ToDo(), 4);
}

TEST(MidiIntake, PitchBendByBuild) {
  struct row {
    int format;
    uint8_t source;
    uint8_t lsb, msb;
    double expected;
  };
  for (row r : {row{5, 0, 0x00, 0x40, 0.5}, row{4, 0, 0x00, 0x40, 0.5}, row{5, 0, 0x00, 0x00, 0.0},
                row{1, 1, 0x00, 0x40, 0.5},  // demo songs play standard bends in every build
                row{1, 0, 0x00, 0x60, 0.5}}) {  // the VST3 adapter hands the position itself
    test_engine e;
    e.format_kind = r.format;
    IMidiMsg m(0, 0xE0, r.lsb, r.msb, r.source);
    e.HandleMidiMsg(&m);
    EXPECT_DOUBLE_EQ(e.pitch_bend, r.expected) << r.format << " " << int(r.source) << " " << int(r.msb);
  }
  test_engine e;
  e.bend_interval = 3;
  e.SetPitchBend(1.0);
  EXPECT_EQ(e.bend_offset, 3);
  e.SetPitchBend(0.25);
  EXPECT_EQ(e.bend_offset, -6);  // smooth bends reach an octave downwards
}

TEST(MidiIntake, AssignMidiCC) {
  struct plug : IPlugBase {
    plug() : IPlugBase(300) {
      for (int i = 0; i < 300; ++i) mParams[static_cast<size_t>(i)].InitDouble("MIDI CC: x", 0, 0, 119, 1);
    }
    void OnHostTransportStarted() override {}
    void OnHostTransportStopped() override {}
    int PresetIdxFromNormalized(double) override { return 0; }
    int GetMidiLearnParamBase() override { return 157; }
    bool IsMidiLearnActive() override { return false; }
    bool AcceptParamChange(int, double) override { return true; }
    void CloseOverlays() override {}
  } host;
  test_engine e;
  e.plug = &host;
  EXPECT_TRUE(e.AssignMidiCC(5, 12, 90));
  EXPECT_EQ(host.mCCMap[5], 12);
  EXPECT_EQ(host.GetParam(90)->Value(), 5);
  EXPECT_TRUE(e.AssignMidiCC(7, 12, 90));
  EXPECT_EQ(host.mCCMap[5], -1);
  EXPECT_EQ(host.mCCMap[7], 12);
  host.mCCMap[129] = 12;  // entries beyond the controllers are left alone
  EXPECT_TRUE(e.AssignMidiCC(9, 12, 90));
  EXPECT_EQ(host.mCCMap[129], 12);
  int before[130];
  std::copy(std::begin(host.mCCMap), std::end(host.mCCMap), before);
  EXPECT_FALSE(e.AssignMidiCC(120, 3, 90));
  EXPECT_FALSE(e.AssignMidiCC(5, 1000, 90));
  EXPECT_FALSE(e.AssignMidiCC(-1, 3, 90));
  EXPECT_FALSE(e.AssignMidiCC(5, 3, 400));  // no parameter to show it
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), host.mCCMap));
  e.plug = nullptr;
  EXPECT_FALSE(e.AssignMidiCC(5, 3, 90));
}

TEST(Notes, VelocityMapLevelAndStartOffset) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  p.NoteOn(40, 127);
  engine_voice& loud = p.Voice(40);
  EXPECT_EQ(loud.velocity, 127);
  EXPECT_EQ(loud.velocity_gain, 1);
  EXPECT_EQ(loud.start_offset, 0);
  EXPECT_EQ(loud.fade, 1);
  EXPECT_DOUBLE_EQ(loud.amplitude, 127 / 127.0 * 0.5 * 4 * e.string_gain[5] * 0.125);

  e.attack = 0.2;
  p.NoteOn(41, 50);
  engine_voice& soft = p.Voice(41);
  EXPECT_EQ(soft.start_offset, 4400);
  EXPECT_EQ(soft.pos[0], 4400);
  EXPECT_EQ(soft.fade, 0);
  // step (50 x 9) / 127 = 3: map 0.22 gives gain 0.44 and velocity trunc(0.22 x 127 + 50) = 77
  EXPECT_DOUBLE_EQ(soft.velocity_gain, 0.44);
  EXPECT_EQ(soft.velocity, 77);
}

TEST(Notes, RepeatedNoteWithTheSameMuteStateIsIgnored) {
  playing_engine p(many_notes());
  p.NoteOn(45);
  p.NoteOn(45);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  p.engine->cc64_mute = true;
  p.NoteOn(45);
  EXPECT_EQ(p.engine->voices_in_use, 2);
  EXPECT_EQ(p.engine->voices[1].muted, 1);
}

TEST(Notes, PolyphonyAndStealing) {
  {
    playing_engine p(many_notes());
    p.engine->polyphony = 1;
    p.NoteOn(45);
    p.NoteOn(50);
    EXPECT_FALSE(p.engine->voices[0].active);
    EXPECT_TRUE(p.engine->voices[1].active);
    EXPECT_EQ(live_active(*p.engine), 1);
  }
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.polyphony = 64;
  // 54 open and 13 muted notes: 67 note-ons.
  for (int n = 35; n <= 88; ++n) p.NoteOn(n);
  e.cc64_mute = true;
  for (int n = 40; n < 53; ++n) p.NoteOn(n);
  EXPECT_EQ(e.voices_in_use, 66);
  // Notes 65, 66 and 67 each released the oldest active voice; the 67th took over voice 0.
  EXPECT_EQ(e.voices[0].note, 52);
  EXPECT_EQ(e.voices[0].muted, 1);
  EXPECT_TRUE(e.voices[0].active);
  EXPECT_FALSE(e.voices[1].active);
  EXPECT_FALSE(e.voices[2].active);
  EXPECT_TRUE(e.voices[3].active);
  EXPECT_EQ(live_active(e), 64);
}

TEST(Notes, AllVoicesActiveTakesTheOldestWithoutRelease) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.polyphony = 66;  // no release by polyphony before the voices run out
  for (int n = 35; n <= 88; ++n) p.NoteOn(n);
  e.cc64_mute = true;
  for (int n = 35; n < 47; ++n) p.NoteOn(n);
  ASSERT_EQ(live_active(e), 66);
  int oldest_age = e.voices[0].age;
  e.cc64_mute = false;
  e.polyphony = 67;
  p.NoteOn(35);  // ignored: an open 35 sounds
  EXPECT_EQ(e.voices[0].age, oldest_age);
  p.NoteOn(47 + 0, 127);  // also ignored (open 47 sounds)
  e.cc64_mute = true;
  p.NoteOn(47);
  EXPECT_EQ(e.voices[0].note, 47);
  EXPECT_GT(e.voices[0].age, oldest_age);
}

TEST(Notes, NoteCounterWrapsTo1000) {
  playing_engine p(many_notes());
  p.engine->note_counter = 2147483647;
  p.NoteOn(45);
  EXPECT_EQ(p.engine->note_counter, 1000);
  EXPECT_EQ(p.Voice(45).age, 1000);
}

TEST(Notes, ExtrapolatedKeysAndUnplayableNotes) {
  playing_engine p(many_notes());
  p.NoteOn(30);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  EXPECT_EQ(p.engine->voices[0].slot, &p.engine->instance->note_slots[5]);
  p.engine->play_extrapolated = false;
  p.NoteOn(31);
  p.NoteOn(100);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  p.engine->neck_drag_active = true;
  p.NoteOn(50);
  EXPECT_EQ(p.engine->voices_in_use, 1);
}

TEST(Notes, PedalRetriggerNeedsDampingFifty) {
  for (int damping : {49, 50}) {
    playing_engine p(small_spec(2, 8000));
    test_engine& e = *p.engine;
    e.mute_behavior = 0;
    e.damping_force = damping;
    p.NoteOn(45);
    p.Render(1200);  // past the first 1000-frame peak window
    p.Midi(0xB0, 64, 127);
    EXPECT_TRUE(e.cc64_mute);
    if (damping == 49) {
      EXPECT_EQ(e.voices_in_use, 1);
      EXPECT_TRUE(e.voices[0].active);
    } else {
      ASSERT_EQ(e.voices_in_use, 2);
      EXPECT_FALSE(e.voices[0].active);
      EXPECT_LT(e.voices[0].release_factor, 1);
      EXPECT_EQ(e.voices[1].note, 45);
      EXPECT_EQ(e.voices[1].muted, 1);
      EXPECT_FALSE(e.voices[1].active);  // started already releasing
      EXPECT_TRUE(e.voices[1].immediate_release);
    }
  }
}

TEST(Notes, SustainBehaviourReleasesExactlyTheSustainedNotes) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.mute_behavior = 2;
  p.NoteOn(45);
  p.NoteOn(50);
  p.Midi(0xB0, 64, 127);
  EXPECT_TRUE(e.sustain_held);
  EXPECT_FALSE(e.cc64_mute);
  p.NoteOff(45);
  EXPECT_TRUE(e.voices[0].active);
  EXPECT_TRUE(e.voices[0].sustained);
  p.Midi(0xB0, 64, 0);
  EXPECT_FALSE(e.voices[0].active);
  EXPECT_FALSE(e.voices[0].sustained);
  EXPECT_TRUE(e.voices[1].active);
}

TEST(Notes, DampingForceChoosesTheMuteRecords) {
  struct row {
    int damping;
    int first, second;  // slots; -1 = the open record of the stroke
    double weight;
  };
  for (row r : {row{100, 16, 19, 24 / 24.0}, row{75, 16, 19, 0}, row{60, 19, 18, 10 / 24.0}, row{30, 18, 17, 5 / 24.0},
                row{0, 17, -1, 0}}) {
    playing_engine p(many_notes());
    p.engine->damping_force = r.damping;
    p.engine->cc64_mute = true;
    p.NoteOn(45);
    engine_voice& v = p.Voice(45);
    const position_block* b = v.slot->block;
    EXPECT_EQ(v.slot->records[2], &b->records[r.first]) << r.damping;
    EXPECT_EQ(v.slot->records[4], r.second < 0 ? v.slot->records[0] : &b->records[r.second]) << r.damping;
    EXPECT_DOUBLE_EQ(v.damp_weight, r.weight) << r.damping;
  }
}

TEST(Notes, HarmonicRecordByStringAndFret) {
  playing_engine p(many_notes());
  struct row {
    int note;
    int slot;
  };
  // key 64: string 0 fret 0; 59: string 1 fret 0; 61: string 1 fret 2; 67: string 0 fret 3;
  // 70: string 0 fret 6; 80: string 0 fret 16; 40: string 5 fret 0
  for (row r : {row{64, 71}, row{59, 82}, row{61, 74}, row{67, 71}, row{70, 68}, row{80, 74}, row{40, 82}}) {
    p.NoteOn(r.note);
    engine_voice& v = p.Voice(r.note);
    EXPECT_EQ(v.slot->records[18], &v.slot->block->records[r.slot]) << r.note;
  }
}

TEST(Picking, AutoAlternatesOnOneStringWithin400ms) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.clock_source = fixed_clock;
  std::fill(std::begin(e.stroke_time), std::end(e.stroke_time), fixed_clock_ms - 5000);
  e.picking_behaviour = 0;
  struct step {
    int advance_ms;
    int note;
    double stroke;
  };
  // 45 and 47 lie on string 4; 50 on string 3.
  const step steps[] = {{0, 45, 0}, {300, 47, 1}, {300, 45, 0}, {500, 47, 0}, {100, 50, 0}, {100, 45, 1}};
  for (const step& s : steps) {
    fixed_clock_ms += s.advance_ms;
    e.ResetVoices();
    p.Render(1);
    p.NoteOn(s.note);
    EXPECT_EQ(p.Voice(s.note).stroke, s.stroke) << s.note << " +" << s.advance_ms;
  }
}

TEST(Picking, AlternateStartsDownAfterAPause) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.clock_source = fixed_clock;
  std::fill(std::begin(e.stroke_time), std::end(e.stroke_time), fixed_clock_ms);
  e.picking_behaviour = 3;
  const double expected[] = {0, 1, 0, 1};
  fixed_clock_ms += 1000;
  for (int i = 0; i < 4; ++i) {
    fixed_clock_ms += 100;
    p.NoteOn(45 + 5 * i);
    EXPECT_EQ(p.Voice(45 + 5 * i).stroke, expected[i]) << i;
  }
  fixed_clock_ms += 400;
  p.NoteOn(70);
  EXPECT_EQ(p.Voice(70).stroke, 0);
  // Up strokes of muted notes are detuned by 7 cents and halved.
  e.picking_behaviour = 2;
  e.cc64_mute = true;
  p.NoteOn(72);
  engine_voice& v = p.Voice(72);
  EXPECT_EQ(v.stroke, 1);
  EXPECT_EQ(v.detune_cents, 7);
}

TEST(Picking, DetuneSpreadsAboutAThird) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.detune = 30;
  int seen_min = 1000, seen_max = -1000;
  for (int i = 0; i < 200; ++i) {
    e.ResetVoices();
    p.Render(1);
    p.NoteOn(45);
    seen_min = std::min(seen_min, p.Voice(45).detune_cents);
    seen_max = std::max(seen_max, p.Voice(45).detune_cents);
  }
  EXPECT_GE(seen_min, -10);
  EXPECT_LE(seen_max, 11);
  EXPECT_LT(seen_min, -5);
  EXPECT_GT(seen_max, 5);
}
