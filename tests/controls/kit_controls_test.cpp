// The kit's control classes: which frame a bitmap or knob shows, how a knob turns, where a
// fader's handle sits and how pointer and wheel move it.
#include <gtest/gtest.h>

#include "IFaderControl.h"
#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "test_bitmaps.h"

namespace {

// Five frames, colour channel R = 10 x frame number, to read the frame back from a pixel.
std::vector<IColor> numbered(int n) {
  std::vector<IColor> c;
  // Counting from 1 keeps every frame's R above zero, so frame k reads back as R = 10k.
  for (int i = 1; i <= n; ++i) c.emplace_back(255, 10 * i, 0, 0);
  return c;
}

TEST(BitmapControl, ShowsTheFrameItsValueRoundsTo) {
  struct row {
    double value;
    int frame;
  };
  // With five frames the frame is value × 4 rounded, halves up: 0.12 gives 0.48, frame 1; 0.125
  // gives 0.5, frame 2; 0.99 gives 3.96, frame 5.
  for (const row& r : {row{0.0, 1}, row{0.12, 1}, row{0.125, 2}, row{0.5, 3}, row{0.99, 5}, row{1.0, 5}}) {
    SCOPED_TRACE(r.value);
    // A fresh plug-in and graphics for each row, so no value carries over between rows.
    headless_plug plug(1);
    IGraphics g(&plug, 20, 20);
    auto* c = new IBitmapControl(&plug, 2, 3, 0, frames_bitmap(6, 4, numbered(5)));
    g.AttachControl(c);
    // The rectangle is one 6 × 4 frame placed at 2, 3.
    EXPECT_EQ(*c->GetRECT(), IRECT(2, 3, 8, 7));
    g.SetParameterFromPlug(0, r.value, true);
    headless_editor ed(&g);
    EXPECT_EQ(ed.Pixel(2, 3).R, 10 * r.frame);
  }
}

TEST(KnobControl, ShowsTheFrameItsValueRoundsToAndTurnsWithVerticalDrags) {
  headless_plug plug(1);
  IGraphics g(&plug, 100, 100);
  auto* knob = new IKnobMultiControl(&plug, 0, 0, 0, frames_bitmap(40, 40, numbered(5)));  // gearing 4
  g.AttachControl(knob);
  g.SetParameterFromPlug(0, 0.5, true);
  headless_editor ed(&g);
  // 0.5 × 4 = 2 is frame 3, so R = 30.
  EXPECT_EQ(ed.Pixel(1, 1).R, 30);

  struct row {
    int dy;
    IMouseMod mod;
    double expected;
  };
  // Up by 16 pixels on a 40-pixel knob with gearing 4 adds 0.1; with Ctrl ten times less.
  for (const row& r : {row{-16, IMouseMod(true), 0.6}, row{16, IMouseMod(true), 0.5},
                       row{-16, IMouseMod(true, false, false, true), 0.51}, row{-400, IMouseMod(true), 1.0}}) {
    // The rows run on one knob in turn: 0.5 becomes 0.6, 0.5, 0.51, and then -400 asks for 400 /
    // 160 = 2.5 more and is held at 1.0.
    SCOPED_TRACE(r.dy);
    ed.Press(20, 20, r.mod);
    ed.Drag(20, 20 + r.dy, r.mod);
    ed.Release(20, 20 + r.dy, r.mod);
    EXPECT_NEAR(knob->GetValue(), r.expected, 1e-9);
    EXPECT_NEAR(plug.GetParam(0)->Value(), r.expected, 1e-9);
  }
  ed.Tick();
  // Value 1.0 shows frame 5.
  EXPECT_EQ(ed.Pixel(1, 1).R, 50);
}

TEST(FaderControl, TheHandleTravelsTheTrackLessItsHeadroom) {
  headless_plug plug(1);
  IFaderControl v(&plug, 10, 20, 110, 0, solid_bitmap(8, 10, kRed));
  // The rectangle's length is the track's 110 pixels and the 10-pixel handle takes 10 of them as
  // headroom, so the handle's top travels 100 pixels: 20 at value 1, 120 at 0, 70 at 0.5.
  EXPECT_EQ(*v.GetRECT(), IRECT(10, 20, 18, 130));
  EXPECT_EQ(v.GetHandleHeadroom(), 10);
  EXPECT_EQ(v.GetHandleRECT(1.0), IRECT(10, 20, 18, 30));
  EXPECT_EQ(v.GetHandleRECT(0.0), IRECT(10, 120, 18, 130));
  EXPECT_EQ(v.GetHandleRECT(0.5), IRECT(10, 70, 18, 80));

  IFaderControl h(&plug, 10, 20, 110, 0, solid_bitmap(10, 8, kRed), IFaderControl::kHorizontal);
  EXPECT_EQ(*h.GetRECT(), IRECT(10, 20, 120, 28));
  EXPECT_EQ(h.GetHandleRECT(0.0), IRECT(10, 20, 20, 28));
  // Horizontally, value 0 puts the handle at the left end.
  EXPECT_EQ(h.GetHandleRECT(1.0), IRECT(110, 20, 120, 28));
}

TEST(FaderControl, PointerAndWheelSetTheParameter) {
  headless_plug plug(1);
  IGraphics g(&plug, 200, 200);
  auto* f = new IFaderControl(&plug, 10, 20, 110, 0, solid_bitmap(8, 10, kRed));
  g.AttachControl(f);
  headless_editor ed(&g);
  // y 75 is 70 + 5, the centre of the handle at 0.5.
  ed.Press(12, 75);  // the handle's centre at the track's middle
  EXPECT_NEAR(plug.GetParam(0)->Value(), 0.5, 1e-9);
  // y 25 is the handle's centre at the top of its travel.
  ed.Drag(12, 25);
  EXPECT_NEAR(plug.GetParam(0)->Value(), 1.0, 1e-9);
  ed.Drag(12, 0);
  EXPECT_NEAR(f->GetValue(), 1.0, 1e-9) << "clamped";
  ed.Release(12, 0);
  // Each wheel step moves 0.01, so three down give 0.97; with Shift ten steps move only 0.01 in
  // all.
  ed.Wheel(12, 50, -3);
  EXPECT_NEAR(f->GetValue(), 0.97, 1e-9);
  ed.Wheel(12, 50, -10, IMouseMod(false, false, true));
  EXPECT_NEAR(f->GetValue(), 0.96, 1e-9);
  ed.Tick();
  const IRECT handle = f->GetHandleRECT();
  EXPECT_EQ(ed.Pixel(handle.L, handle.T), kRed);
}

TEST(LampControl, ShowsItsBitmapOnlyWhileOn) {
  headless_plug plug(1);
  IGraphics g(&plug, 20, 20);
  auto* lamp = new ILampControl(&plug, 0, 0, solid_bitmap(5, 5, kGreen));
  // The blue background is attached first, so it is drawn under the lamp.
  g.AttachControl(new IBitmapControl(&plug, 0, 0, solid_bitmap(20, 20, kBlue)));
  g.AttachControl(lamp);
  headless_editor ed(&g);
  EXPECT_EQ(ed.Pixel(1, 1), kBlue);
  lamp->SetOn(true);
  EXPECT_TRUE(lamp->IsOn());
  ed.Tick();
  EXPECT_EQ(ed.Pixel(1, 1), kGreen);
  lamp->SetOn(false);
  ed.Tick();
  EXPECT_EQ(ed.Pixel(1, 1), kBlue);
  // Switching the lamp leaves nothing in the plug-in's log.
  EXPECT_TRUE(plug.log.empty());
}

TEST(GrayedControl, DrawsAtAQuarterWeight) {
  headless_plug plug(1);
  IGraphics g(&plug, 10, 10);
  auto* c = new IBitmapControl(&plug, 0, 0, solid_bitmap(10, 10, kWhite));
  g.AttachControl(c);
  c->GrayOut(true);
  headless_editor ed(&g);
  // White's 255 at a quarter weight is 63.75, so 64 within one.
  EXPECT_NEAR(ed.Pixel(5, 5).R, 64, 1);
}

}  // namespace
