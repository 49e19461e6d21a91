// How the editor hands mouse and key events to its controls: hit order, skipping, capture,
// drag deltas, the host's gesture around a press, mouse-over and the release on close.
#include <gtest/gtest.h>

#include <memory>

#include "IGraphics.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "recording_control.h"

namespace {
using log_t = std::vector<std::string>;

// The two controls overlap in the square from 40 to 60 on both axes; below is attached first and
// above second.
struct editor_with_two_overlapping : testing::Test {
  headless_plug plug{4};
  IGraphics g{&plug, 100, 100};
  log_t log;
  recording_control* below = new recording_control(&plug, &log, "below", IRECT(0, 0, 60, 60));
  recording_control* above = new recording_control(&plug, &log, "above", IRECT(40, 40, 100, 100));
  void SetUp() override {
    g.AttachControl(below);
    g.AttachControl(above);
  }
};

TEST_F(editor_with_two_overlapping, TheLaterAttachedControlIsOnTop) {
  headless_editor ed(&g);
  struct row {
    int x, y;
    int expected;
  };
  // Expected is the attach index or -1 for none. (50,50) lies in both rectangles and gives 1, the
  // later one. (59,30) has y under 40, so only below is hit. (30,70) lies in neither rectangle.
  for (const row& r : {row{50, 50, 1}, row{10, 10, 0}, row{90, 90, 1}, row{59, 30, 0}, row{30, 70, -1}}) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    EXPECT_EQ(ed.ControlAt(r.x, r.y), r.expected);
  }
  ed.Click(50, 50);
  EXPECT_EQ(log, (log_t{"above down 50,50", "above up 50,50"}));
}

TEST_F(editor_with_two_overlapping, HiddenAndGrayedControlsLetTheClickThrough) {
  headless_editor ed(&g);
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "grayed");
    log.clear();
    // Each pass disables above in one way and restores it afterwards, so the grayed pass starts
    // from the same state as the hidden one.
    hide ? above->Hide(true) : above->GrayOut(true);
    ed.Click(50, 50);
    EXPECT_EQ(log, (log_t{"below down 50,50", "below up 50,50"}));
    hide ? above->Hide(false) : above->GrayOut(false);
  }
}

TEST_F(editor_with_two_overlapping, AnUnattachedControlIsNeverHit) {
  // The control is made visible but never attached, so visibility alone does not make a control
  // hittable.
  recording_control loose(&plug, &log, "loose", IRECT(0, 0, 100, 100));
  loose.Hide(false);
  headless_editor ed(&g);
  ed.Click(20, 80);
  EXPECT_TRUE(log.empty());
}

TEST_F(editor_with_two_overlapping, ThePressedControlGetsTheDragsWithDeltasAndTheRelease) {
  headless_editor ed(&g);
  ed.Press(10, 10);
  // Deltas are taken from the previous point: (10,10) to (13,8) gives 3,-2, and (13,8) to (70,70)
  // gives 57,62. The release at 95,95 still goes to below although it lies outside below's
  // rectangle.
  ed.Drag(13, 8);
  ed.Drag(70, 70);  // over the other control, still captured
  ed.Drag(70, 70);  // no movement, no drag
  ed.Release(95, 95);
  EXPECT_EQ(log, (log_t{"below down 10,10", "below drag 3,-2", "below drag 57,62", "below up 95,95"}));
}

TEST_F(editor_with_two_overlapping, ClosingTheWindowReleasesThePressedControl) {
  {
    headless_editor ed(&g);
    ed.Press(10, 10);
    ed.Drag(20, 20);
  }
  EXPECT_EQ(log, (log_t{"below down 10,10", "below drag 10,10", "below up 20,20"}));
  EXPECT_EQ(g.CapturedControl(), nullptr);
}

// A host may close the editor inside the gesture calls a press makes. The press then ends there,
// once: no second release, no second end, and the control gets nothing after the close.
TEST(EditorGestures, ACloseInsideThePresssOwnGestureEndsItOnce) {
  // close_in names the gesture line during which the host callback closes the editor. Closing at
  // the press's begin leaves the control with only a cancel, and closing at the release's end
  // leaves a full click. In both cases the host hears each gesture once.
  struct row {
    const char* what;
    const char* close_in;  // the gesture line the host closes the editor in
    log_t control, gestures;
  };
  for (const row& r : {
           row{"at the press's begin", "begin 3", {"knob cancelled"}, {"begin 3", "end 3"}},
           row{"at the release's end", "end 3", {"knob down 10,10", "knob up 10,10"}, {"begin 3", "end 3"}},
       }) {
    SCOPED_TRACE(r.what);
    headless_plug plug(4);
    IGraphics g(&plug, 100, 100);
    log_t log;
    g.AttachControl(new recording_control(&plug, &log, "knob", IRECT(0, 0, 50, 50), 3));
    auto ed = std::make_unique<headless_editor>(&g);
    plug.onGesture = [&](const std::string& line) {
      if (line == r.close_in && ed) ed->Close();
    };
    ed->Click(10, 10);
    // The callback is cleared so that the next editor's click is not closed as well.
    plug.onGesture = nullptr;
    EXPECT_EQ(log, r.control);
    EXPECT_EQ(plug.log, r.gestures);
    EXPECT_EQ(g.CapturedControl(), nullptr);
    // The next editor takes a click.
    ed = std::make_unique<headless_editor>(&g);
    log.clear();
    ed->Click(10, 10);
    EXPECT_EQ(log, (log_t{"knob down 10,10", "knob up 10,10"}));
  }
}

TEST_F(editor_with_two_overlapping, MouseOverIsDeliveredOnlyWhileSwitchedOn) {
  headless_editor ed(&g);
  ed.Hover(10, 10);
  EXPECT_TRUE(log.empty());
  // The first hover logged nothing because mouse-over delivery was off. Moving from below to above
  // logs below's out before above's over.
  g.HandleMouseOver(true);
  ed.Hover(10, 10);
  ed.Hover(80, 80);
  EXPECT_EQ(log, (log_t{"below over 10,10", "below out", "above over 80,80"}));
}

TEST_F(editor_with_two_overlapping, KeysGoToTheControlUnderThePointer) {
  headless_editor ed(&g);
  ed.Hover(80, 80);
  // Key reports whether a control under the last hover point took the key; at (30,70) there is
  // none, so it returns false and nothing is logged.
  EXPECT_TRUE(ed.Key(27));
  ed.Hover(30, 70);
  EXPECT_FALSE(ed.Key(27)) << "no control there";
  EXPECT_EQ(log, (log_t{"above key 27"}));
}

TEST_F(editor_with_two_overlapping, ADoubleClickCallsTheDoubleClickOperationUnlessTheControlTakesItAsAPress) {
  headless_editor ed(&g);
  ed.DoubleClick(10, 10);
  EXPECT_EQ(log, (log_t{"below down 10,10", "below up 10,10", "below dbl 10,10", "below up 10,10"}));
  log.clear();
  // Without this flag the second press arrives as dbl; with it, the second press arrives as an
  // ordinary down.
  below->SetMouseDblAsSingleClick(true);
  ed.DoubleClick(10, 10);
  EXPECT_EQ(log, (log_t{"below down 10,10", "below up 10,10", "below down 10,10", "below up 10,10"}));
}

TEST(EditorGestures, APressIsBracketedForTheControlAndItsPartner) {
  headless_plug plug(8);
  IGraphics g(&plug, 100, 100);
  log_t log;
  // The partner's empty rectangle means it is never hit, so it is only reached through the fader.
  auto* partner = new recording_control(&plug, &log, "partner", IRECT(), 5);
  auto* fader = new recording_control(&plug, &log, "fader", IRECT(0, 0, 50, 50), 3, partner);
  auto* plain = new recording_control(&plug, &log, "plain", IRECT(50, 0, 100, 50), 2);
  auto* noparam = new recording_control(&plug, &log, "noparam", IRECT(0, 50, 50, 100));
  g.AttachControl(partner);
  g.AttachControl(fader);
  g.AttachControl(plain);
  g.AttachControl(noparam);
  headless_editor ed(&g);

  ed.Press(10, 10);
  fader->Move(0.25);
  ed.Release(10, 10);
  // The press begins 3 and then its partner 5. Move brackets its own set in a nested begin 3 and
  // end 3. The release ends 3 and then 5.
  EXPECT_EQ(plug.log, (log_t{"begin 3", "begin 5", "begin 3", "set 3 0.25", "end 3", "end 3", "end 5"}));
  EXPECT_EQ(log, (log_t{"fader down 10,10", "fader up 10,10"}));
  EXPECT_DOUBLE_EQ(plug.GetParam(3)->Value(), 0.25);

  plug.log.clear();
  ed.Click(60, 10);
  EXPECT_EQ(plug.log, (log_t{"begin 2", "end 2"}));

  plug.log.clear();
  ed.Click(10, 60);
  // The plain control with parameter 2 was bracketed by begin 2 and end 2 above; noparam has no
  // parameter, so nothing reaches the host.
  EXPECT_TRUE(plug.log.empty()) << "a control without a parameter makes no gesture";
}

// A right press on a parameter's control is offered to the host first; a host that takes it
// (its own menu for the parameter) leaves the control without press, gesture or release.
TEST(EditorGestures, AHostThatTakesARightPressLeavesTheControlWithoutPress) {
  struct row {
    const char* what;
    bool host_takes;
    int x, y;
    IMouseMod mod;
    log_t offered;   // what the host was offered
    log_t control;   // what the controls got
    log_t gestures;  // what the host was told
  };
  // Only a right-only press on a control with a parameter is offered to the host, as the parameter
  // index and the point. Left, both buttons, or a control without a parameter go straight to the
  // control.
  const IMouseMod right(false, true), left(true), both(true, true);
  for (const row& r : {
           row{"taken", true, 10, 10, right, {"3 10,10"}, {}, {}},
           row{"refused", false, 10, 10, right, {"3 10,10"}, {"knob down 10,10", "knob up 10,10"}, {"begin 3", "end 3"}},
           row{"left press", true, 10, 10, left, {}, {"knob down 10,10", "knob up 10,10"}, {"begin 3", "end 3"}},
           row{"both buttons", true, 10, 10, both, {}, {"knob down 10,10", "knob up 10,10"}, {"begin 3", "end 3"}},
           row{"no parameter", true, 60, 10, right, {}, {"plain down 60,10", "plain up 60,10"}, {}},
       }) {
    SCOPED_TRACE(r.what);
    headless_plug plug(4);
    plug.hostTakesRightPress = r.host_takes;
    IGraphics g(&plug, 100, 100);
    log_t log;
    g.AttachControl(new recording_control(&plug, &log, "knob", IRECT(0, 0, 50, 50), 3));
    g.AttachControl(new recording_control(&plug, &log, "plain", IRECT(50, 0, 100, 50)));
    headless_editor ed(&g);
    ed.Press(r.x, r.y, r.mod);
    ed.Drag(r.x + 5, r.y + 5, r.mod);
    ed.Release(r.x, r.y, r.mod);
    EXPECT_EQ(plug.offeredRightPresses, r.offered);
    if (r.control.empty()) {
      EXPECT_TRUE(log.empty());
    } else {
      // The drag goes to the pressed control between its press and release.
      ASSERT_EQ(log.size(), 3u);
      // Only the first and last entries are compared; the middle entry is the drag.
      EXPECT_EQ((log_t{log[0], log[2]}), r.control);
    }
    EXPECT_EQ(plug.log, r.gestures);
    EXPECT_EQ(g.CapturedControl(), nullptr);
  }
}

TEST(EditorGestures, SetDirtyWithoutAParameterOnlyMarksTheControl) {
  headless_plug plug(2);
  log_t log;
  recording_control c(&plug, &log, "c", IRECT(0, 0, 10, 10));
  // The control is not attached and has no parameter, so Move only marks it dirty and makes no
  // host call.
  c.Move(0.5);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_TRUE(plug.log.empty());
}

TEST(EditorValues, TheFirstValueFromThePlugInBecomesTheDefaultWithoutMarking) {
  headless_plug plug(4);
  IGraphics g(&plug, 100, 100);
  log_t log;
  auto* c = new recording_control(&plug, &log, "c", IRECT(0, 0, 10, 10), 1);
  g.AttachControl(c);
  // The last argument says the value is already normalised. The first value also becomes the
  // default and leaves the control clean, while a later value marks it dirty and keeps the
  // default.
  g.SetParameterFromPlug(1, 0.3, true);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.3);
  EXPECT_DOUBLE_EQ(c->GetDefaultValue(), 0.3);
  EXPECT_FALSE(c->IsDirty());
  g.SetParameterFromPlug(1, 0.7, true);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.7);
  EXPECT_DOUBLE_EQ(c->GetDefaultValue(), 0.3);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_TRUE(plug.log.empty()) << "a value from the plug-in is not sent back";
  c->SetClean();
  // The first SetClean leaves the control dirty; only the second one clears it.
  EXPECT_TRUE(c->IsDirty()) << "the redraw request keeps it dirty for one more tick";
  c->SetClean();
  EXPECT_FALSE(c->IsDirty());
}

TEST(EditorValues, PlainValuesFromThePlugInAreNormalised) {
  headless_plug plug(1);
  plug.GetParam(0)->InitDouble("p", 0, -50, 50, 1);
  IGraphics g(&plug, 10, 10);
  auto* c = new IControl(&plug, IRECT(0, 0, 5, 5), 0);
  g.AttachControl(c);
  // The range -50 to 50 maps 25 to (25 + 50) / 100 = 0.75.
  g.SetParameterFromPlug(0, 25, false);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.75);
}

TEST(EditorValues, TheKitDoubleClickRestoresTheDefaultAndTellsTheHost) {
  headless_plug plug(1);
  IGraphics g(&plug, 10, 10);
  auto* c = new IControl(&plug, IRECT(0, 0, 10, 10), 0);
  g.AttachControl(c);
  g.SetParameterFromPlug(0, 0.2, true);
  g.SetParameterFromPlug(0, 0.9, true);
  headless_editor ed(&g);
  plug.log.clear();
  // 0.2, the first value, became the default, and the double click restores it. The host sees the
  // press's begin and then the restore's own begin, set and end; the release then ends the press.
  g.OnMouseDblClick(5, 5, IMouseMod(true));
  ed.Release(5, 5);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.2);
  EXPECT_EQ(plug.log, (log_t{"begin 0", "begin 0", "set 0 0.2", "end 0", "end 0"}));
}

}  // namespace
