// The note map: which string and fret plays each MIDI note.
#include <gtest/gtest.h>

#include "test_engine.h"

namespace df = data_format;

namespace {

// A string and fret pair; the defaulted == lets EXPECT_EQ compare whole positions.
struct played {
  int string, fret;
  bool operator==(const played&) const = default;
};
// The result of at() for a slot that holds no block.
constexpr played kNone{-1, -1};

// Slot n belongs to MIDI note n + kFirstMappedNote, so at(e, 35) reads slot 0.
played at(const test_engine& e, int note) {
  const position_block* b = e.instance->note_slots[note - df::kFirstMappedNote].block;
  return b ? played{b->string, b->fret} : kNone;
}

// Arguments run from P5 down to P1, but are stored in the reverse order: P5 goes to neck_fret[1]
// and P1 to neck_fret[5].
void set_neck(test_engine& e, int p5, int p4, int p3, int p2, int p1) {
  e.neck_fret[1] = p5;
  e.neck_fret[2] = p4;
  e.neck_fret[3] = p3;
  e.neck_fret[4] = p2;
  e.neck_fret[5] = p1;
}

// Every assigned slot n sounds MIDI note n + 35 (or nothing); nothing past the count.
void expect_slots_in_tune(const test_engine& e) {
  // The count is read for the selected instrument only; slots beyond it must be empty.
  int count = e.assigned_slots[e.selected_instrument];
  for (int n = 0; n < 128; ++n) {
    const position_block* b = e.instance->note_slots[n].block;
    if (n >= count) {
      ASSERT_EQ(b, nullptr) << n;
      continue;
    }
    if (b) {
      // For example, at(e, 44) gives string 5, fret 4, so string 5's open note plus 4 must equal
      // 44.
      ASSERT_EQ(df::kOpenStringNote[b->string] + b->fret, n + df::kFirstMappedNote) << "slot " << n;
    }
  }
}

// Counts MarkForRedraw calls, so a test can check how often the map was attached.
class counting_link : public note_table_link {
 public:
  int attaches = 0;
  void MarkForRedraw() override { ++attaches; }
};

}  // namespace

TEST(NoteMap, AllPositionsZeroWithFullData) {
  instrument_folder folder(small_spec(25, 4));
  test_engine e(folder.path());
  e.LoadInstrumentIndex();
  // With 25 frets, slots cover notes 35 to 88, which is 54 slots.
  EXPECT_EQ(e.assigned_slots[0], 54);
  EXPECT_EQ(at(e, 35), (played{6, 0}));
  EXPECT_EQ(at(e, 44), (played{5, 4}));
  EXPECT_EQ(at(e, 58), (played{2, 3}));
  EXPECT_EQ(at(e, 59), (played{1, 0}));
  EXPECT_EQ(at(e, 88), (played{0, 24}));
  // Note 89 would need fret 25 on string 0, which the data does not have.
  EXPECT_EQ(at(e, 89), kNone);
}

TEST(NoteMap, NeckPositionsChainAndClamp) {
  instrument_folder full(small_spec(25, 4));
  {
    test_engine e(full.path());
    e.LoadInstrumentIndex();
    // P5 = 8 moves string 5 up the neck, so notes from 40 to 52 stay on that string.
    set_neck(e, 8, 0, 0, 0, 0);
    e.ReloadInstrument(false);
    EXPECT_EQ(at(e, 40), (played{5, 0}));
    EXPECT_EQ(at(e, 52), (played{5, 12}));
    EXPECT_EQ(at(e, 53), (played{3, 3}));  // string 4 plays nothing, P4 became 3
    EXPECT_EQ(e.assigned_slots[0], 54);
    expect_slots_in_tune(e);
  }
  // Ten frets of data: string 1 ends at fret 9, so P1 = 8 is pulled back to 5.
  instrument_folder ten(small_spec(10, 4));
  {
    test_engine e(ten.path());
    e.LoadInstrumentIndex();
    set_neck(e, 0, 0, 0, 0, 8);
    e.ReloadInstrument(false);
    // Note 68 is string 1, fret 9, its last fret; note 69 passes to string 0 at fret 5 because the
    // clamped P1 is 5.
    EXPECT_EQ(at(e, 59 + 9), (played{1, 9}));
    EXPECT_EQ(at(e, 59 + 10), (played{0, 5}));
    EXPECT_EQ(at(e, 64 + 9), (played{0, 9}));
    // Note 74 would need fret 10 on string 0, which these ten frets of data do not have.
    EXPECT_EQ(at(e, 64 + 10), kNone);
    expect_slots_in_tune(e);
  }
}

TEST(NoteMap, TooFewFretsForTheClampMapNothingOffTheNeck) {
  instrument_folder folder(small_spec(3, 4));  // U = 2: a clamped position becomes -2
  test_engine e(folder.path());
  e.LoadInstrumentIndex();
  set_neck(e, 1, 0, 0, 1, 2);
  e.ReloadInstrument(false);
  expect_slots_in_tune(e);
  // Even where clamping would go below zero, every mapped block has a fret within 0 to 24.
  for (int n = 0; n < 128; ++n) {
    const position_block* b = e.instance->note_slots[n].block;
    if (b) {
      EXPECT_GE(b->fret, 0);
      EXPECT_LE(b->fret, 24);
    }
  }
}

TEST(NoteMap, EveryNeckSettingKeepsEverySlotInTune) {
  instrument_folder folder(small_spec(25, 2));
  test_engine e(folder.path());
  e.LoadInstrumentIndex();
  // All 9^5 = 59049 neck settings are tried, using RebuildNoteMap directly to skip reloading.
  for (int p5 = 0; p5 <= 8; ++p5)
    for (int p4 = 0; p4 <= 8; ++p4)
      for (int p3 = 0; p3 <= 8; ++p3)
        for (int p2 = 0; p2 <= 8; ++p2)
          for (int p1 = 0; p1 <= 8; ++p1) {
            set_neck(e, p5, p4, p3, p2, p1);
            e.RebuildNoteMap(false);
            ASSERT_NO_FATAL_FAILURE(expect_slots_in_tune(e)) << p5 << p4 << p3 << p2 << p1;
            ASSERT_LE(e.assigned_slots[0], 54);
          }
}

TEST(NoteMap, RebuildDetachesAndReattachesTheDotsAndResetsVoices) {
  instrument_folder folder(small_spec(5, 4));
  test_engine e(folder.path());
  counting_link dots, active;
  e.dots_control = &dots;
  e.active_dots_control = &active;
  // The voice, the dot and the drag flag are dirtied before the load, so the checks below show
  // what the rebuild resets.
  e.voices[3].amplitude = 0.7;
  e.voices[3].slot = &e.instance->note_slots[2];
  e.instance->note_slots[4].dot_shown = true;
  e.neck_drag_active = true;
  e.LoadInstrumentIndex();
  // Both links point at this instance's slots after the rebuild; the dots link is marked for
  // redraw exactly once.
  EXPECT_EQ(dots.note_slots, e.instance->note_slots);
  EXPECT_EQ(active.note_slots, e.instance->note_slots);
  EXPECT_EQ(dots.attaches, 1);
  EXPECT_EQ(e.voices[3].amplitude, 0);
  EXPECT_EQ(e.voices[3].slot, nullptr);
  EXPECT_FALSE(e.instance->note_slots[4].dot_shown);
  // The map stays stale while a neck drag is active; a reload once the drag has ended clears the
  // flag.
  EXPECT_TRUE(e.note_map_stale);
  e.neck_drag_active = false;
  e.ReloadInstrument(false);
  EXPECT_FALSE(e.note_map_stale);
}

TEST(NoteMap, NoBankOrNoFretsChangeNothing) {
  {
    test_engine none("/nonexistent-varnix/");
    none.LoadInstrumentIndex();
    none.ReloadInstrument(true);
    // With no bank, the reload leaves the slot count at zero.
    EXPECT_EQ(none.assigned_slots[0], 0);
  }

  instrument_folder empty(small_spec(0, 4));
  test_engine e(empty.path());
  counting_link dots;
  e.dots_control = &dots;
  // The link starts out attached, so the detach by the failed rebuild is visible.
  dots.Attach(e.instance->note_slots);
  e.LoadInstrumentIndex();
  EXPECT_EQ(e.assigned_slots[0], 0);
  EXPECT_EQ(dots.note_slots, nullptr);  // stays detached until a rebuild succeeds
}
