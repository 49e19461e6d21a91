// MIDI intake, note-on and note-off, the pedal, picking and stealing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "IPlugBase.h"
#include "playing_engine.h"

namespace {

// The tests advance this fixed time to place strokes exactly; fixed_clock returns it when set as
// clock_source.
int32_t fixed_clock_ms = 100000;
int32_t fixed_clock() { return fixed_clock_ms; }

// 25 frets of short records: 54 playable notes.
instrument_spec many_notes() { return small_spec(25, 3000); }

// Only voices below voices_in_use are counted; voices beyond it are ignored even if flagged.
int live_active(const test_engine& e) {
  int n = 0;
  for (int j = 0; j < e.voices_in_use; ++j) n += e.voices[j].active;
  return n;
}

// A host with a controller map, for learned controllers.
struct cc_host : IPlugBase {
  // 300 parameters with a 0 to 119 range in steps of 1, so the parameter shown by AssignMidiCC can
  // hold a controller number.
  cc_host() : IPlugBase(300) {
    for (int i = 0; i < 300; ++i) mParams[static_cast<size_t>(i)].InitDouble("MIDI CC: x", 0, 0, 119, 1);
  }
  void OnHostTransportStarted() override {}
  void OnHostTransportStopped() override {}
  int PresetIdxFromNormalized(double) override { return 0; }
  int GetMidiLearnParamBase() override { return 157; }
  bool IsMidiLearnActive() override { return false; }
  bool AcceptParamChange(int, double) override { return true; }
  void CloseOverlays() override {}
};

// A learn page that is closed with nothing armed, so controllers reach their mapped parameters and
// are not captured for learning.
struct closed_page : midi_learn_page {
  bool IsPageOpen() override { return false; }
  bool HasArmedField() override { return false; }
  void ApplyLearnedCC(int, bool) override {}
};

// An engine whose on-screen keyboard and learned controllers the test sees.
struct wild_bytes_engine : test_engine {
  using test_engine::test_engine;
  int GetKeyboardNote() override { return keyboard_key; }
  int GetKeyboardVelocity() override { return keyboard_velocity; }
  // Records the controller and value instead of setting a parameter, so the test can see which
  // controller got through.
  void SetParameterFromCC(int controller, int, double value) override {
    learned_controller = controller;
    learned_value = value;
  }
  int keyboard_key = -1, keyboard_velocity = 1;
  int learned_controller = -1;
  double learned_value = -1;
};

// The picking clock is called while a note starts: this one adds a message to the engine then,
// as another thread could.
test_engine* add_while_starting = nullptr;
IMidiMsg added_while_starting;
int32_t clock_that_adds_a_message() {
  // std::exchange clears the pointer first, so the message is added once even if the clock is read
  // again while starting.
  if (test_engine* e = std::exchange(add_while_starting, nullptr)) e->HandleMidiMsg(&added_while_starting);
  return 100000;
}

}  // namespace

TEST(MidiIntake, SustainPedalThresholds) {
  test_engine e;
  struct row {
    bool reversed;
    int value;
    bool down;
  };
  // The pedal is down from 89 up when not reversed. When reversed it is down at 38 and below, up
  // at 39 and 60, and still down at 89.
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
  // The count drops back to zero, so the later note-offs find nothing to release and must not take
  // the count below zero.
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
  // Key 200 keeps its low seven bits, so it lands on key 72.
  EXPECT_TRUE(e.key_down[200 & 0x7F]);
}

TEST(MidiIntake, QueuesNotesControllersAndBendOnly) {
  test_engine e;
  // Nine status bytes go in, and four are queued: note-off, note-on, controller and pitch bend.
  // Aftertouch, program change, clock and a data byte are dropped.
  const uint8_t statuses[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF8, 0x10};
  for (uint8_t s : statuses) {
    IMidiMsg m(0, s, 1, 1);
    e.HandleMidiMsg(&m);
  }
  EXPECT_EQ(e.midi_queue->ToDo(), 4);
  // A null message is ignored, not queued or dereferenced.
  e.HandleMidiMsg(nullptr);
  EXPECT_EQ(e.midi_queue->ToDo(), 4);
}

TEST(MidiIntake, DataBytesBeyondSevenBitsAreBoundedWhereverTheyEnter) {
  enum class entry { host, demo_song, note_call, keyboard };
  struct row {
    const char* what;
    entry via;
    int status, d1, d2;  // for the keyboard: key index and the velocity it reports
    int note;            // the note that starts, -1 none
    int velocity;        // its velocity as taken
    double mod_wheel;
    double bend;
    bool pedal;
    int learned;         // controller handed to its parameter, -1 none
  };
  const double centre = 0.5;
  const row rows[] = {
      {"velocity 200 plays loud", entry::host, 0x90, 45, 200, 45, 127, 0, centre, false, -1},
      {"velocity 128 is no note-off", entry::host, 0x90, 45, 128, 45, 127, 0, centre, false, -1},
      {"velocity 255 from a demo song", entry::demo_song, 0x90, 50, 255, 50, 127, 0, centre, false, -1},
      {"velocity 255 handed straight to the note", entry::note_call, 0x90, 52, 255, 52, 127, 0, centre, false, -1},
      {"key 200 keeps its low seven bits", entry::host, 0x90, 200, 100, 72, 100, 0, centre, false, -1},
      {"key and velocity 255", entry::host, 0x9F, 255, 255, 127, 127, 0, centre, false, -1},
      {"key 255 handed straight to the note", entry::note_call, 0x90, 255, 90, 127, 90, 0, centre, false, -1},
      {"on-screen keyboard velocity 255", entry::keyboard, 0, 9, 255, 45, 127, 0, centre, false, -1},
      {"mod wheel 200 is full", entry::host, 0xB0, 1, 200, -1, 0, 1, centre, false, -1},
      {"mod wheel 128 from a demo song", entry::demo_song, 0xB0, 1, 128, -1, 0, 1, centre, false, -1},
      {"pedal 255 presses", entry::host, 0xB0, 64, 255, -1, 0, 0, centre, true, -1},
      {"controller 192 is not the pedal", entry::host, 0xB0, 192, 127, -1, 0, 0, centre, false, -1},
      {"controller 129 is not the mod wheel", entry::host, 0xB0, 129, 127, -1, 0, 0, centre, false, -1},
      {"controller 200 drives no learned parameter", entry::host, 0xB0, 200, 127, -1, 0, 0, centre, false, -1},
      {"learned controller 20 at 255", entry::host, 0xB0, 20, 255, -1, 0, 0, centre, false, 20},
      {"learned controller 119 at 130", entry::demo_song, 0xB0, 119, 130, -1, 0, 0, centre, false, 119},
      {"bend bytes 255 are full up", entry::host, 0xE0, 255, 255, -1, 0, 0, (1 + (63 * 128 + 127) / 8192.0) / 2,
       false, -1},
      {"bend high byte 200", entry::host, 0xE0, 0, 200, -1, 0, 0, (1 + 63 * 128 / 8192.0) / 2, false, -1},
      {"bend low byte 255 at the centre", entry::demo_song, 0xE0, 255, 64, -1, 0, 0, (1 + 127 / 8192.0) / 2, false,
       -1},
  };
  cc_host host;
  // Controllers 20 and 119 are mapped. Entry 72 is where a controller 200 would land if masked to
  // seven bits; the row for controller 200 expects nothing learned.
  host.mCCMap[20] = 5;
  host.mCCMap[119] = 6;
  host.mCCMap[200 & 0x7F] = 7;  // where a masked controller 200 would land
  closed_page page;
  instrument_folder folder(many_notes());
  wild_bytes_engine e(folder.path());
  e.detune = 0;
  e.sample_rate = 48000;
  e.sample_period = 1 / 48000.0;
  // Format 5 reads bend bytes in the standard way. For example, bytes 255, 255 become 127, 127,
  // giving 127 × 128 + 127 − 8192 = 8191 and a bend of (1 + 8191/8192) / 2.
  e.format_kind = 5;  // standard pitch-bend bytes
  e.LoadInstrumentIndex();
  e.plug = &host;
  e.midi_page = &page;
  double left[64], right[64];
  double* outs[2] = {left, right};

  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    e.keyboard_key = -1;
    e.RenderBlock(nullptr, outs, 64);
    e.ResetVoices();
    e.cc64_mute = false;
    e.learned_controller = -1;
    // Several blocks are rendered, because a single pass may not retire every releasing voice.
    for (int i = 0; i < 4; ++i) e.RenderBlock(nullptr, outs, 64);  // each pass retires what it can
    ASSERT_EQ(e.voices_in_use, 0);

    IMidiMsg m(0, static_cast<uint8_t>(r.status), static_cast<uint8_t>(r.d1), static_cast<uint8_t>(r.d2));
    switch (r.via) {
      case entry::host: e.HandleMidiMsg(&m); break;
      // Source 1 marks the message as coming from a demo song, which takes a different path into
      // the engine than the host does.
      case entry::demo_song: m.mSource = 1; e.SendMidi(&m); break;
      case entry::note_call: e.ProcessNoteMsg(&m, false); break;
      case entry::keyboard:
        e.keyboard_key = r.d1;
        e.keyboard_velocity = r.d2;
        break;
    }
    // Queued messages and the on-screen keyboard are processed during the render.
    e.RenderBlock(nullptr, outs, 64);

    EXPECT_DOUBLE_EQ(e.mod_wheel, r.mod_wheel);
    EXPECT_DOUBLE_EQ(e.pitch_bend, r.bend);
    EXPECT_EQ(e.cc64_mute, r.pedal);
    EXPECT_EQ(e.learned_controller, r.learned);
    if (r.learned >= 0) {
      // A data byte over 127 reaches the learned parameter as its full value.
      EXPECT_DOUBLE_EQ(e.learned_value, 1.0);
    }
    if (r.note < 0) {
      EXPECT_EQ(e.voices_in_use, 0);
    } else {
      ASSERT_EQ(e.voices_in_use, 1);
      const engine_voice& v = e.voices[0];
      EXPECT_EQ(v.note, r.note);
      EXPECT_TRUE(v.active);
      EXPECT_EQ(v.raw_velocity, r.velocity);
      EXPECT_GE(v.velocity, 1);
      EXPECT_LE(v.velocity, 127);
      if (r.velocity == 127) {
        EXPECT_EQ(v.velocity_gain, 1);  // full level, as at velocity 127
      }
      EXPECT_TRUE(std::isfinite(v.amplitude) && v.amplitude > 0);
      if (r.via == entry::host) {
        EXPECT_TRUE(e.key_down[r.note]);
      }
    }

    // The next ordinary note sounds as one: level finite and positive, harmonic weights within 0..1.
    IMidiMsg next(0, 0x90, 60, 100);
    e.ProcessNoteMsg(&next, false);
    const engine_voice& n = e.voices[e.voices_in_use - 1];
    ASSERT_EQ(n.note, 60);
    EXPECT_TRUE(std::isfinite(n.amplitude) && n.amplitude > 0);
    EXPECT_TRUE(n.velocity_gain > 0 && n.velocity_gain <= 1);
    EXPECT_TRUE(n.harmonic_mix >= 0 && n.harmonic_mix <= 1);
    EXPECT_TRUE(n.harmonic_mix_inv >= 0 && n.harmonic_mix_inv <= 1);
    e.RenderBlock(nullptr, outs, 64);
    for (double x : left) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST(MidiIntake, NoteAddedWhileAnotherStartsIsPlayedAndTheOtherOnlyOnce) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.clock_source = clock_that_adds_a_message;
  // The note is queued due at frame 300; the message the clock adds is due at 20, so it queues
  // ahead.
  p.Midi(0x90, 45, 100, 300);
  // Due before the note being started, so it queues ahead of it.
  added_while_starting = IMidiMsg(20, 0x90, 50, 100);
  add_while_starting = &e;
  p.Render(512);
  e.clock_source = nullptr;
  EXPECT_EQ(add_while_starting, nullptr);
  // The counter rises by one per started note from its starting value of 1000, so 1002 means
  // neither note started twice.
  EXPECT_EQ(e.note_counter, 1002);  // two notes started, each once
  ASSERT_EQ(e.voices_in_use, 2);
  EXPECT_EQ(e.voices[0].note, 45);
  EXPECT_EQ(e.voices[1].note, 50);
  EXPECT_TRUE(e.midi_queue->Empty());
}

TEST(MidiIntake, NotesQueuedFromAnotherThreadDuringRenderEachPlayOnce) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  constexpr int kBatches = 150, kPairs = 20;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (int b = 0; b < kBatches; ++b) {
      for (int i = 0; i < kPairs; ++i) {
        // Each pair is due earlier than the one before, so it queues ahead of what waits.
        const int offset = 500 - 25 * i;
        const auto key = static_cast<uint8_t>(40 + i);
        // The sender adds messages under the worker lock, the same lock a render runs under.
        critical_section_guard g(e.worker.lock);
        e.midi_queue->Add(IMidiMsg(offset, 0x90, key, 100));
        e.midi_queue->Add(IMidiMsg(offset, 0x80, key, 0));
      }
      // The next batch plays the same keys: let the render take this one first.
      for (bool empty = false; !empty; std::this_thread::yield()) {
        critical_section_guard g(e.worker.lock);
        empty = e.midi_queue->Empty();
      }
    }
    done = true;
  });
  while (!done) p.Render(512);
  sender.join();
  p.Render(512);
  // Every one of the 3000 note-ons started a note, and every paired note-off released it.
  EXPECT_EQ(e.note_counter - 1000, kBatches * kPairs);  // no note lost
  EXPECT_EQ(live_active(e), 0);                          // and every note released
}

TEST(MidiIntake, PitchBendByBuild) {
  struct row {
    int format;
    uint8_t source;
    uint8_t lsb, msb;
    double expected;
  };
  // Centre bytes 0x00, 0x40 give 0.5, and 0x00, 0x00 gives (1 − 8192/8192) / 2 = 0.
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
  // Full upward travel gives bend_interval semitones, here 3. At 0.25, half way down, the offset
  // is −6, which is half of twelve and does not depend on the interval.
  e.bend_interval = 3;
  e.SetPitchBend(1.0);
  EXPECT_EQ(e.bend_offset, 3);
  e.SetPitchBend(0.25);
  EXPECT_EQ(e.bend_offset, -6);  // smooth bends reach an octave downwards
}

TEST(MidiIntake, AssignMidiCC) {
  cc_host host;
  test_engine e;
  e.plug = &host;
  // Controller 5 is mapped to parameter 12, and parameter 90 shows the controller number.
  EXPECT_TRUE(e.AssignMidiCC(5, 12, 90));
  EXPECT_EQ(host.mCCMap[5], 12);
  EXPECT_EQ(host.GetParam(90)->Value(), 5);
  // Mapping the same parameter to controller 7 clears controller 5 to −1, so each parameter keeps
  // a single controller.
  EXPECT_TRUE(e.AssignMidiCC(7, 12, 90));
  EXPECT_EQ(host.mCCMap[5], -1);
  EXPECT_EQ(host.mCCMap[7], 12);
  host.mCCMap[129] = 12;  // entries beyond the controllers are left alone
  EXPECT_TRUE(e.AssignMidiCC(9, 12, 90));
  EXPECT_EQ(host.mCCMap[129], 12);
  // A snapshot of all 130 entries proves that the failing calls below change nothing.
  int before[130];
  std::copy(std::begin(host.mCCMap), std::end(host.mCCMap), before);
  // Controller 120 is past the 0 to 119 range, parameter 1000 does not exist, and −1 is no
  // controller.
  EXPECT_FALSE(e.AssignMidiCC(120, 3, 90));
  EXPECT_FALSE(e.AssignMidiCC(5, 1000, 90));
  EXPECT_FALSE(e.AssignMidiCC(-1, 3, 90));
  EXPECT_FALSE(e.AssignMidiCC(5, 3, 400));  // no parameter to show it
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), host.mCCMap));
  e.plug = nullptr;
  // With no host plug, nothing can be mapped.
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
  // Note 40 is string 5, so the level is 127/127 × 0.5 × 4 × string_gain[5] × master_gain 0.125.
  EXPECT_DOUBLE_EQ(loud.amplitude, 127 / 127.0 * 0.5 * 4 * e.string_gain[5] * 0.125);

  e.attack = 0.2;
  p.NoteOn(41, 50);
  engine_voice& soft = p.Voice(41);
  // With a 0.2 attack and velocity 50, playback starts 4400 samples in and the fade begins at 0,
  // not at full level.
  EXPECT_EQ(soft.start_offset, 4400);
  EXPECT_EQ(soft.pos[0], 4400);
  EXPECT_EQ(soft.fade, 0);
  // step (50 x 9) / 127 = 3: map 0.22 gives gain 0.44 and velocity trunc(0.22 x 127 + 50) = 77
  EXPECT_DOUBLE_EQ(soft.velocity_gain, 0.44);
  EXPECT_EQ(soft.velocity, 77);
}

TEST(Notes, RepeatedNoteWithTheSameMuteStateIsIgnored) {
  playing_engine p(many_notes());
  // A second note-on of 45 in the same mute state is dropped. With the pedal down, the same note
  // starts a muted voice.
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
    // With a polyphony of 1, the second note releases the first voice instead of stealing it, so
    // only one stays active.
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
  // voices_in_use stops at 66, so the 67th note-on reuses voice 0 instead of adding a voice.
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
  // 54 open notes plus 12 muted ones fill all 66 voices.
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
  // A muted 47 is new, so it takes voice 0, the oldest, without a release, and gets a newer age.
  p.NoteOn(47);
  EXPECT_EQ(e.voices[0].note, 47);
  EXPECT_GT(e.voices[0].age, oldest_age);
}

TEST(Notes, NoteCounterWrapsTo1000) {
  playing_engine p(many_notes());
  // The counter wraps from the largest int back to 1000 instead of overflowing; the new voice
  // takes that age.
  p.engine->note_counter = 2147483647;
  p.NoteOn(45);
  EXPECT_EQ(p.engine->note_counter, 1000);
  EXPECT_EQ(p.Voice(45).age, 1000);
}

TEST(Notes, ExtrapolatedKeysAndUnplayableNotes) {
  playing_engine p(many_notes());
  // Note 30 lies below the first mapped note; it is played from slot 5 instead of being dropped.
  p.NoteOn(30);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  EXPECT_EQ(p.engine->voices[0].slot, &p.engine->instance->note_slots[5]);
  // With extrapolation off, notes 31 and 100 outside the map play nothing.
  p.engine->play_extrapolated = false;
  p.NoteOn(31);
  p.NoteOn(100);
  EXPECT_EQ(p.engine->voices_in_use, 1);
  // While the neck is being dragged, even a mapped note is ignored.
  p.engine->neck_drag_active = true;
  p.NoteOn(50);
  EXPECT_EQ(p.engine->voices_in_use, 1);
}

TEST(Notes, PedalRetriggerNeedsDampingFifty) {
  // Damping 50 is the lowest force at which pressing the pedal starts a muted copy of the ringing
  // note.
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
      // The copy starts already releasing, flagged immediate_release, and the ringing voice fades
      // out.
      EXPECT_FALSE(e.voices[1].active);  // started already releasing
      EXPECT_TRUE(e.voices[1].immediate_release);
    }
  }
}

TEST(Notes, SustainBehaviourReleasesExactlyTheSustainedNotes) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  // With mute behaviour 2 the pedal sustains notes and does not mute them.
  e.mute_behavior = 2;
  p.NoteOn(45);
  p.NoteOn(50);
  p.Midi(0xB0, 64, 127);
  EXPECT_TRUE(e.sustain_held);
  EXPECT_FALSE(e.cc64_mute);
  // A key released during the sustain keeps its voice active and marked sustained; lifting the
  // pedal then releases it, but not voice 1, whose key is still down.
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
  // Records 2 and 4 of the slot are the two mute records blended by damp_weight. For example, a
  // force of 60 picks slots 19 and 18 at weight 10/24, and a force of 0 falls back to the open
  // record.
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
    // records[18] holds the harmonic record, chosen by string and fret as listed above.
    EXPECT_EQ(v.slot->records[18], &v.slot->block->records[r.slot]) << r.note;
  }
}

TEST(Picking, AutoAlternatesOnOneStringWithin400ms) {
  playing_engine p(many_notes());
  test_engine& e = *p.engine;
  e.clock_source = fixed_clock;
  // Strokes are seeded 5000 ms back, so the first note on any string is a down stroke.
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
    // Each note gets a fresh voice, so p.Voice finds the note just played.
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
  // In mode 3 the strokes alternate across strings. The 1000 ms pause makes the first note down,
  // and a 400 ms gap later resets it to down.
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
  // Over 200 notes with detune 30, the cents stay within −10 to 11 yet reach past ±5 each way,
  // about a third of the setting.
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
