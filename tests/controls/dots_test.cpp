// The neck dots and the active neck dots in an editor with the committed bitmaps, driven by a
// plug-in with a small instrument: where the dots land, when the active dots show, how a
// note-map rebuild takes the dots away and back, and painting while the audio thread renders.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IGraphics.h"
#include "IvandrilActiveDotsControl.h"
#include "IvandrilDotsControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "instance_table.h"
#include "make_bitmaps.h"
#include "parameter_table.h"
#include "rgba_surface.h"
#include "sample_bank.h"

namespace {

class DotsTest : public EditorTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    MakePlayingEditor();
    ASSERT_FALSE(HasFatalFailure());
    const IBitmap bg = static_cast<IBitmapControl*>(graphics->GetControl(0))->GetBitmap();
    const IBitmap off = graphics->LoadIBitmap(7135, "resources/img/dot_off.png");
    const IBitmap on = graphics->LoadIBitmap(7136, "resources/img/dot_on.png");
    ASSERT_NE(off.mData, nullptr);
    ASSERT_NE(on.mData, nullptr);
    // The place given is ignored: both cover the editor.
    dots = new IvandrilDotsControl(plug.get(), 40, 60, bg, off);
    active = new IvandrilActiveDotsControl(plug.get(), 40, 60, bg, on);
    graphics->AttachControl(dots);
    graphics->AttachControl(active);
    plug->dots_control = dots;
    plug->active_dots_control = active;
    editor = std::make_unique<headless_editor>(graphics.get());
  }
  void TearDown() override {
    if (plug) plug->dots_control = nullptr, plug->active_dots_control = nullptr;
    DropEditor();
    PluginTest::TearDown();
  }

  void Render() {
    std::vector<double> left(64), right(64);
    double* outs[2] = {left.data(), right.data()};
    plug->ProcessDoubleReplacing(nullptr, outs, 64);
  }
  void MidiNote(int note, bool on) {
    IMidiMsg m(0, on ? 0x90 : 0x80, uint8_t(note), on ? 100 : 0);
    plug->ProcessMidiMsg(&m);
  }
  void SetNeck(int param, int fret) {
    plug->GetParam(param)->Set(fret);
    plug->OnParamChange(param);
  }
  // The tag at the dot bitmap's centre pixel (5, 4) when it lies at dot_x + 5, dot_y + 5.
  uint16_t TagAtDot(const position_block& b) const {
    const IColor c = editor->Pixel(b.dot_x + 5 + 5, b.dot_y + 5 + 4);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  bool ShowsOnlyBackground() const {
    const IBitmap& b = static_cast<IBitmapControl*>(graphics->GetControl(0))->GetBitmap();
    for (int y = 0; y < 550; ++y)
      for (int x = 0; x < 1250; ++x)
        if (graphics->Surface().Pixel(x, y) != b.mData->pixels[size_t(y) * size_t(b.W) + size_t(x)]) return false;
    return true;
  }
  std::vector<const position_block*> Placed() const {
    std::vector<const position_block*> out;
    for (const note_slot& s : plug->instance->note_slots)
      if (s.block && s.block->dot_x != 0 && s.block->dot_y != 0) out.push_back(s.block);
    return out;
  }

  const uint16_t kOff = bitmaps::name_tag("dot_off");
  const uint16_t kOn = bitmaps::name_tag("dot_on");
  IvandrilDotsControl* dots = nullptr;
  IvandrilActiveDotsControl* active = nullptr;
};

TEST_F(DotsTest, NothingBeforeTheFirstMapThenADotAtEveryPlayablePosition) {
  EXPECT_EQ(*dots->GetRECT(), IRECT(0, 0, 1250, 550));
  EXPECT_EQ(*active->GetRECT(), IRECT(0, 0, 1250, 550));
  EXPECT_NE(kOff, kOn);
  // The plug-in built its map before the controls were there.
  editor->PaintAll();
  EXPECT_TRUE(ShowsOnlyBackground());

  plug->ReloadInstrument(false);
  EXPECT_EQ(dots->note_slots, plug->instance->note_slots);
  EXPECT_EQ(active->note_slots, plug->instance->note_slots);
  EXPECT_FALSE(editor->Tick().Empty());
  const std::vector<const position_block*> placed = Placed();
  ASSERT_GE(placed.size(), 20u);
  for (const position_block* b : placed) {
    SCOPED_TRACE(std::to_string(b->dot_x) + "," + std::to_string(b->dot_y));
    EXPECT_EQ(TagAtDot(*b), kOff);
  }
  // The lowest string lies off the pictured neck: its slots exist but draw nothing.
  int unplaced = 0;
  for (const note_slot& s : plug->instance->note_slots)
    if (s.block && s.block->dot_x == 0) ++unplaced;
  EXPECT_GT(unplaced, 0);
  ASSERT_TRUE(editor->WritePNG("/tmp/dots.png"));
}

TEST_F(DotsTest, ActiveDotAfterANoteOnButNotInPerformanceMode) {
  plug->ReloadInstrument(false);
  editor->Tick();
  EXPECT_TRUE(editor->Tick().Empty());

  MidiNote(52, true);
  Render();
  std::vector<const position_block*> shown;
  for (const note_slot& s : plug->instance->note_slots)
    if (s.dot_shown) shown.push_back(s.block);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_NE(shown[0]->dot_x, 0);
  EXPECT_FALSE(editor->Tick().Empty());
  EXPECT_EQ(TagAtDot(*shown[0]), kOn);
  for (const position_block* b : Placed())
    if (b->dot_x != shown[0]->dot_x || b->dot_y != shown[0]->dot_y) {
      EXPECT_EQ(TagAtDot(*b), kOff);
    }
  ASSERT_TRUE(editor->WritePNG("/tmp/dots-active.png"));

  MidiNote(52, false);
  Render();
  EXPECT_FALSE(editor->Tick().Empty());
  EXPECT_EQ(TagAtDot(*shown[0]), kOff);

  // Performance Mode: the note sounds and its slot is shown, but nothing asks for a redraw.
  plug->ui_animations = false;
  MidiNote(52, true);
  Render();
  EXPECT_TRUE(editor->Tick().Empty());
  EXPECT_EQ(TagAtDot(*shown[0]), kOff);
}

TEST_F(DotsTest, ARebuildTakesTheDotsAwayAndBringsThemBackWithTheNewMap) {
  plug->ReloadInstrument(false);
  editor->Tick();
  // String 5 spans frets 0..4 until its neck position moves up.
  const position_block* fret7 = nullptr;
  for (int f = 5; f <= 9; ++f) {
    const position_block& b = process_bank().Instrument(0)->blocks[5][f];
    ASSERT_NE(b.dot_x, 0);
    EXPECT_NE(TagAtDot(b), kOff);
    if (f == 7) fret7 = &b;
  }
  SetNeck(kNeckPosition5, 5);
  EXPECT_TRUE(dots->IsDirty());
  EXPECT_TRUE(active->IsDirty());
  EXPECT_FALSE(editor->Tick().Empty());
  EXPECT_EQ(TagAtDot(*fret7), kOff);
  for (const position_block* b : Placed()) EXPECT_EQ(TagAtDot(*b), kOff);

  // A rebuild that finds no instrument leaves both detached: nothing is drawn.
  plug->selected_instrument = 3;
  plug->ReloadInstrument(false);
  EXPECT_EQ(dots->note_slots, nullptr);
  EXPECT_EQ(active->note_slots, nullptr);
  editor->PaintAll();
  EXPECT_TRUE(ShowsOnlyBackground());
  plug->selected_instrument = 0;
  plug->ReloadInstrument(false);
  EXPECT_EQ(dots->note_slots, plug->instance->note_slots);
  editor->PaintAll();
  EXPECT_EQ(TagAtDot(*fret7), kOff);
}

// The render plays notes and rebuilds the map (neck moves) on one thread while the editor
// paints on another; the thread checker watches the dots' locks.
TEST_F(DotsTest, PaintingWhileTheAudioThreadPlaysAndRebuilds) {
  plug->ReloadInstrument(false);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int i = 0; i < 200; ++i) {
      MidiNote(40 + i % 40, true);
      Render();
      MidiNote(40 + i % 40, false);
      Render();
      if (i % 10 == 0) {
        plug->neck_fret[1] = (i / 10) % 8;
        plug->RebuildNoteMap(false);
      }
    }
    done = true;
  });
  int paints = 0;
  while (!done.load() || paints < 3) {
    editor->Tick();
    editor->PaintAll();
    ++paints;
  }
  audio.join();
  editor->PaintAll();
  for (const position_block* b : Placed()) EXPECT_TRUE(TagAtDot(*b) == kOff || TagAtDot(*b) == kOn);
}

}  // namespace
