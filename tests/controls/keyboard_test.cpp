// The on-screen keyboard in an editor with the committed bitmaps, played through a plug-in with
// a small instrument: presses become notes in the engine's voices, MIDI-held keys stay
// unpressable, and the keyboard draws only held and pressed keys.
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilKeyboardControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "png_io.h"
#include "rgba_surface.h"

namespace {

// The nonzero entries are the x offsets of black keys 1, 3, 6, 8 and 10 inside a 133-pixel octave,
// as the KeysUnderThePoint rows confirm; white keys take zero.
constexpr int kOffsets[12] = {0, 12, 0, 34, 0, 0, 69, 0, 90, 0, 110, 0};
// 684 wide is five octaves of 133 plus one 19-wide white key for the top C (key 60), and 118 tall
// is the white keys' height.
const IRECT kKeys(116, 380, 800, 498);

// Reads a pixel of the last rendered frame and turns its colour back into the tag the generated
// bitmaps painted there, so a test can tell which bitmap and frame covers a point.
uint16_t tag_at(headless_editor& ed, int x, int y) {
  const IColor c = ed.Pixel(x, y);
  return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
}

class KeyboardTest : public EditorTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    MakePlayingEditor();
    // An ASSERT failing inside MakePlayingEditor only returns from that helper, so SetUp has to
    // stop here itself before it uses graphics.
    ASSERT_FALSE(HasFatalFailure());
    // Eight frames: the drawing test reads frames 1, 6 and 8 of it for held and pressed white
    // keys.
    wk = graphics->LoadIBitmap(7104, "resources/img/wk.png", 8);
    bk = graphics->LoadIBitmap(7105, "resources/img/bk.png");
    ASSERT_NE(wk.mData, nullptr);
    ASSERT_NE(bk.mData, nullptr);
    // The tests expect key k to sound note k + 36, and they treat keys 4 through 50 as the
    // playable range.
    kb = new IvandrilKeyboardControl(plug.get(), plug.get(), 116, 380, 36, 4, 50, 5, wk, bk, kOffsets);
    graphics->AttachControl(kb);
    plug->keyboard_control = kb;
    plug->keyboard = kb;
    editor = std::make_unique<headless_editor>(graphics.get());
  }
  void TearDown() override {
    // Both plug-in pointers are cleared before the editor is dropped, so the plug-in keeps no
    // pointer to the keyboard once the editor has gone.
    if (plug) plug->keyboard_control = nullptr, plug->keyboard = nullptr;
    DropEditor();
    PluginTest::TearDown();
  }

  // One 64-sample block with no input; the tests call it after a press, release or MIDI message so
  // that the engine's voices follow it.
  void Render() {
    std::vector<double> left(64), right(64);
    double* outs[2] = {left.data(), right.data()};
    plug->ProcessDoubleReplacing(nullptr, outs, 64);
  }
  // Notes and velocities of the sounding (not released) voices.
  std::vector<std::pair<int, int>> Sounding() const {
    std::vector<std::pair<int, int>> out;
    for (const engine_voice& v : plug->voices)
      if (v.active) out.emplace_back(v.note, v.raw_velocity);
    return out;
  }
  void MidiNote(int note, bool on) {
    // Note on (0x90, velocity 100) or note off (0x80, velocity 0) on the first channel, handed
    // straight to the plug-in without a render.
    IMidiMsg m(0, on ? 0x90 : 0x80, uint8_t(note), on ? 100 : 0);
    plug->ProcessMidiMsg(&m);
  }
  uint32_t Background(int x, int y) const {
    const IBitmap& b = static_cast<IBitmapControl*>(graphics->GetControl(0))->GetBitmap();
    // Control 0 is taken to be the background bitmap; its pixels are row-major, and the size_t
    // products keep the index from overflowing int.
    return b.mData->pixels[size_t(y) * size_t(b.W) + size_t(x)];
  }
  bool KeyboardShowsBackground() const {
    // Samples every third row and every other column to keep the scan short; one differing pixel
    // means something is drawn over the background.
    for (int y = kKeys.T; y < kKeys.B; y += 3)
      for (int x = kKeys.L; x < kKeys.R; x += 2)
        if (graphics->Surface().Pixel(x, y) != Background(x, y)) return false;
    return true;
  }

  IBitmap wk, bk;
  IvandrilKeyboardControl* kb = nullptr;
};

TEST_F(KeyboardTest, PlacedFromTheBitmapsAndDoubleClicksArePresses) {
  EXPECT_EQ(*kb->GetRECT(), kKeys);
  // The keyboard is bound to no parameter, and no key or note is pressed before any click.
  EXPECT_EQ(kb->ParamIdx(), -1);
  EXPECT_TRUE(kb->MouseDblAsSingleClick());
  EXPECT_EQ(kb->GetPressedKey(), -1);
  EXPECT_EQ(plug->GetKeyboardNote(), -1);
}

TEST_F(KeyboardTest, KeysUnderThePoint) {
  struct row {
    int x, y, key;
  };
  // Octave 0 starts at 116; black keys are 11 wide and 90 tall, white keys 19 x 118.
  const row rows[] = {
      {116, 380, 0},  {116 + 12, 380, 1},  {116 + 22, 469, 1},  {116 + 23, 380, 2},  {116 + 12, 470, 0},
      {116 + 34, 400, 3}, {116 + 44, 400, 3}, {116 + 45, 400, 4}, {116 + 69, 400, 6}, {116 + 90, 400, 8},
      {116 + 110, 400, 10}, {116 + 132, 497, 11}, {116 + 133, 497, 12}, {116 + 133 + 12, 380, 13},
      {116 + 4 * 133 + 110, 380, 58}, {116 + 5 * 133, 380, 60}, {799, 497, 60},
      {115, 400, -1}, {800, 400, -1}, {300, 379, -1}, {300, 498, -1},
  };
  // Black key 1's last column and row are 116 + 22 and 469, so y 470 falls on white key 0 below
  // it; x 800 and y 498 lie just outside, and the next octave starts at 116 + 133 with key 12.
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
    EXPECT_EQ(kb->KeyAtPoint(r.x, r.y), r.key);
  }
}

TEST_F(KeyboardTest, APressPlaysItsNoteAfterOneBlockAndTheReleaseEndsIt) {
  struct row {
    const char* what;
    int x, y;
    int key;       // -1: the press is ignored
    int velocity;  // int(position x 126 + 0.5) + 1
    bool right = false;
  };
  // Position is the offset into the key over its height: y 390 on a 118-tall white key gives 10 /
  // 118 × 126 + 0.5 = 11.18, so 12; black F sharp at y 469 gives 89 / 90 × 126 + 0.5 = 125.1, so
  // 126. D sharp spans 116 + 34 to 116 + 44, so 152 moved 10 lands on E at 162, while 150 lands on
  // 160, still D sharp.
  const row rows[] = {
      {"D sharp below the range, moved 10 right onto E", 152, 390, 4, 12},
      {"D sharp below the range, still D sharp when moved", 150, 390, -1, 0},
      {"top row of G", 200, 380, 7, 1},
      {"bottom row of G", 200, 497, 7, 126},
      {"black key F sharp, bottom row", 116 + 133 + 69, 469, 18, 126},
      {"last playable key D", 116 + 4 * 133 + 25, 450, 50, 76},
      {"D sharp above the range", 116 + 4 * 133 + 40, 390, -1, 0},
      {"top C", 790, 450, -1, 0},
      {"right button", 200, 450, -1, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The first two IMouseMod flags are the left and right buttons.
    editor->Press(r.x, r.y, IMouseMod(!r.right, r.right));
    EXPECT_EQ(kb->GetPressedKey(), r.key);
    // The plug-in's keyboard note follows the press at once, before any render.
    EXPECT_EQ(plug->GetKeyboardNote(), r.key);
    Render();
    if (r.key < 0) {
      EXPECT_TRUE(Sounding().empty());
    } else {
      EXPECT_EQ(plug->GetKeyboardVelocity(), r.velocity);
      const std::vector<std::pair<int, int>> want = {{r.key + 36, r.velocity}};
      EXPECT_EQ(Sounding(), want);
    }
    editor->Release(r.x, r.y, IMouseMod(!r.right, r.right));
    // The release clears the note immediately, but the voice stops sounding only after the next
    // block.
    EXPECT_EQ(plug->GetKeyboardNote(), -1);
    Render();
    EXPECT_TRUE(Sounding().empty());
  }
}

TEST_F(KeyboardTest, KeysHeldFromMidiCannotBePressedAndDragsSkipThem) {
  // Note 40 is key 4, E, the first playable key.
  MidiNote(40, true);
  Render();
  ASSERT_EQ(Sounding().size(), 1u);
  // This press would be moved onto E, which MIDI holds, so nothing is pressed.
  editor->Press(152, 390);
  EXPECT_EQ(kb->GetPressedKey(), -1);
  editor->Release(152, 390);

  // Drag from F across onto the held E, off the range and off the keyboard: F stays.
  editor->Press(116 + 66, 450);
  EXPECT_EQ(kb->GetPressedKey(), 5);
  editor->Drag(116 + 47, 450);
  EXPECT_EQ(kb->GetPressedKey(), 5);
  editor->Drag(116 + 20, 450);
  EXPECT_EQ(kb->GetPressedKey(), 5);
  editor->Drag(600, 520);
  EXPECT_EQ(kb->GetPressedKey(), 5);
  // To G: the render ends F and starts G.
  Render();
  editor->Drag(116 + 85, 450);
  EXPECT_EQ(kb->GetPressedKey(), 7);
  Render();
  std::vector<int> notes;
  for (auto& [note, velocity] : Sounding()) notes.push_back(note);
  // Only MIDI's E (40) and the dragged-to G (7 + 36 = 43) sound; F has ended.
  EXPECT_EQ(notes, (std::vector<int>{40, 43}));
  editor->Release(116 + 85, 450);
  Render();
  ASSERT_EQ(Sounding().size(), 1u);
  EXPECT_EQ(Sounding()[0].first, 40);

  // Once MIDI lets go, the key can be pressed.
  MidiNote(40, false);
  // No render is needed between the note off and the press.
  editor->Press(152, 390);
  EXPECT_EQ(kb->GetPressedKey(), 4);
  editor->Release(152, 390);
}

TEST_F(KeyboardTest, ClosingTheWindowDuringAPressEndsTheNote) {
  editor->Press(200, 450);
  Render();
  ASSERT_EQ(Sounding().size(), 1u);
  editor->Close();
  // Closing the editor during a press clears the keyboard note at once.
  EXPECT_EQ(plug->GetKeyboardNote(), -1);
  Render();
  EXPECT_TRUE(Sounding().empty());
}

TEST_F(KeyboardTest, DrawsOnlyHeldAndPressedKeys) {
  const bitmaps::BitmapInfo* wkInfo = bitmaps::find("wk");
  const bitmaps::BitmapInfo* bkInfo = bitmaps::find("bk");
  ASSERT_NE(wkInfo, nullptr);
  ASSERT_NE(bkInfo, nullptr);
  EXPECT_TRUE(KeyboardShowsBackground());

  // Held from MIDI: D below the range (note 38, key 2), C (60, key 24), C sharp (61, key 25);
  // pressed: E, the first playable key.
  for (int note : {38, 60, 61}) MidiNote(note, true);
  // Each change dirties the whole keyboard rectangle, not only the changed key.
  EXPECT_EQ(editor->Tick(), kKeys);
  editor->Press(116 + 47, 450);
  ASSERT_EQ(kb->GetPressedKey(), 4);
  EXPECT_EQ(editor->Tick(), kKeys);
  // Dirty at once on a press, so the press shows on the next tick.
  {
    std::vector<uint32_t> out;
    const int s = 2;
    const IRECT crop(106, 370, 810, 508);
    out.resize(size_t(crop.W() * s * crop.H() * s));
    for (int y = 0; y < crop.H() * s; ++y)
      for (int x = 0; x < crop.W() * s; ++x)
        out[size_t(y * crop.W() * s + x)] = graphics->Surface().Pixel(crop.L + x / s, crop.T + y / s);
    EXPECT_TRUE(png_io::EncodeFile("/tmp/keyboard.png", out.data(), crop.W() * s, crop.H() * s));
  }

  struct row {
    const char* what;
    int x, y;
    uint16_t tag;
  };
  // The middle row of the 118-tall white keys.
  const int frameMid = 380 + 59;
  // centre_tag counts frames from 0, so frame 8 is index 7; white D starts at 116 + 19 and E at
  // 116 + 38, and 9 pixels in is near a 19-wide key's middle.
  const row rows[] = {
      {"held D outside the range: frame 8", 116 + 19 + 9, frameMid, bitmaps::centre_tag(*wkInfo, 7)},
      {"pressed E, first playable: frame 6", 116 + 38 + 9, frameMid, bitmaps::centre_tag(*wkInfo, 5)},
      {"held C: frame 1", 116 + 2 * 133 + 9, frameMid, bitmaps::centre_tag(*wkInfo, 0)},
      {"held C sharp: black key", 116 + 2 * 133 + 12 + 5, 380 + 45, bitmaps::centre_tag(*bkInfo, 0)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(tag_at(*editor, r.x, r.y), r.tag);
  }
  // Keys neither held nor pressed show the background's resting keys.
  for (int x : {116 + 9, 116 + 57 + 9, 116 + 133 + 9, 116 + 2 * 133 + 19 + 9}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(graphics->Surface().Pixel(x, frameMid), Background(x, frameMid));
  }

  // Everything let go: the background again.
  editor->Release(116 + 47, 450);
  for (int note : {38, 60, 61}) MidiNote(note, false);
  // Letting go of the press and the three MIDI notes gives one whole-keyboard redraw back to the
  // background.
  EXPECT_EQ(editor->Tick(), kKeys);
  EXPECT_TRUE(KeyboardShowsBackground());
}

}  // namespace
