// The value-entry box a right click on a control with a parameter opens: drawn inside the
// editor over the control, edited by keys, answered by Return, Esc or a click outside, and
// handing the typed plain value to the parameter as a user change the host hears.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "test_bitmaps.h"
#include "x11_editor_window.h"
#include "x11_events.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

namespace {
namespace fs = std::filesystem;
using log_t = std::vector<std::string>;

// kLeft sets only the left button and kRight only the right one.
const IMouseMod kLeft(true), kRight(false, true);
// Frame k of the knob bitmap shows kFrames[k - 1].
const IColor kFrames[] = {IColor(255, 200, 0, 0), IColor(255, 200, 120, 0), IColor(255, 0, 160, 0),
                          IColor(255, 0, 120, 200), IColor(255, 120, 0, 200)};

// A control whose class switches the kit's press off.
class pressless_control : public IControl {
 public:
  using IControl::IControl;
  // The empty override keeps a right click from opening the box. The rows below still expect the
  // host to hear one begin and end for parameter 1.
  void OnMouseDown(int, int, IMouseMod*) override {}
};

// Parameter 0 is a 0..100 volume starting at 10, shown by a five-frame knob at 100,60. A control
// with no parameter sits at the bottom left and the pressless one at the bottom right, all over a
// full-size background.
struct value_entry : testing::Test {
  headless_plug plug{3};
  IGraphics g{&plug, 300, 200};
  IKnobMultiControl* knob = nullptr;
  void SetUp() override {
    plug.GetParam(0)->InitDouble("Volume", 10.0, 0.0, 100.0, 0.1);  // display precision 1
    g.AttachControl(new IBitmapControl(&plug, 0, 0, solid_bitmap(300, 200, IColor(255, 40, 44, 52))));
    knob = new IKnobMultiControl(&plug, 100, 60, 0,
                                 frames_bitmap(60, 60, {kFrames[0], kFrames[1], kFrames[2], kFrames[3], kFrames[4]}));
    g.AttachControl(knob);
    g.AttachControl(new IControl(&plug, IRECT(0, 150, 50, 200)));          // no parameter
    g.AttachControl(new pressless_control(&plug, IRECT(250, 150, 300, 200), 1));
    // Syncs the knob to the parameter, then clears the log so each test sees only its own host
    // events.
    g.SetParameterFromPlug(0, 10.0, false);
    plug.log.clear();
  }
};

TEST_F(value_entry, TheBoxSetsTheParameterFromTheTypedValue) {
  struct row {
    const char* name;
    int x, y;
    IMouseMod mod;
    const char* keys;  // "\r" Return, "\x1b" Esc, "\b" Backspace
    bool click_outside;
    bool opens;
    double expected;
    log_t host;
  };
  // A press that opens the box and cancels still brackets it with one begin and end for parameter
  // 0.
  const log_t untouched{"begin 0", "end 0"};
  // A confirmed value adds a nested begin/end pair around one set of the normalised value (42 in
  // 0..100 is sent as 0.42). Letters are dropped, so "abc" keeps 10, sent as 0.1. 250 clamps to
  // 100 (sent as 1) and -5 clamps to 0. "12", Backspace, "5.5" gives 15.5. Two Backspaces then 7
  // give 7, with nothing of "10.0" left.
  const row rows[] = {
      {"42 Return", 130, 90, kRight, "42\r", false, true, 42.0, {"begin 0", "begin 0", "set 0 0.42", "end 0", "end 0"}},
      {"Esc", 130, 90, kRight, "42\x1b", false, true, 10.0, untouched},
      {"click outside", 130, 90, kRight, "42", true, true, 10.0, untouched},
      {"letters are ignored", 130, 90, kRight, "abc\r", false, true, 10.0,
       {"begin 0", "begin 0", "set 0 0.1", "end 0", "end 0"}},
      {"not a number", 130, 90, kRight, "-\r", false, true, 10.0, untouched},
      {"two points", 130, 90, kRight, "1.2.3\r", false, true, 10.0, untouched},
      {"above the range", 130, 90, kRight, "250\r", false, true, 100.0,
       {"begin 0", "begin 0", "set 0 1", "end 0", "end 0"}},
      {"below the range", 130, 90, kRight, "-5\r", false, true, 0.0,
       {"begin 0", "begin 0", "set 0 0", "end 0", "end 0"}},
      {"backspace", 130, 90, kRight, "12\b5.5\r", false, true, 15.5,
       {"begin 0", "begin 0", "set 0 0.155", "end 0", "end 0"}},
      {"backspace on the prefill", 130, 90, kRight, "\b\b7\r", false, true, 7.0,
       {"begin 0", "begin 0", "set 0 0.07", "end 0", "end 0"}},
      {"left click", 130, 90, kLeft, "42\r", false, false, 10.0, untouched},
      {"no parameter", 20, 170, kRight, "42\r", false, false, 10.0, {}},
      {"press switched off", 270, 170, kRight, "42\r", false, false, 10.0, {"begin 1", "end 1"}},
  };
  headless_editor ed(&g);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row restores the value to 10, redraws and clears the log so it cannot see an earlier
    // row's effects.
    plug.GetParam(0)->Set(10.0);
    g.SetParameterFromPlug(0, 10.0, false);
    ed.Tick();
    plug.log.clear();
    bool opened = false;
    std::string prefill;
    IRECT box;
    // Runs when a modal opens during the press and release below. It records the prefill and
    // bounds, types the row's keys and, for the click-outside row, presses at 5,5 away from the
    // box.
    ed.OnModal([&](headless_editor& e) {
      opened = e.TextEntryOpen();
      if (!opened) return;
      prefill = e.OpenModal()->Text();
      box = e.OpenModal()->Bounds();
      e.Type(r.keys);
      if (r.click_outside) e.Press(5, 5, kLeft);
      // Return, Esc and the outside click must each have closed the box before the callback
      // returns.
      EXPECT_FALSE(e.TextEntryOpen());
    });
    ed.Press(r.x, r.y, r.mod);
    ed.Release(r.x, r.y, r.mod);
    EXPECT_EQ(opened, r.opens);
    EXPECT_FALSE(ed.TextEntryOpen());
    // No control may stay captured once the box has closed.
    EXPECT_EQ(g.CapturedControl(), nullptr);
    if (r.opens) {
      EXPECT_EQ(prefill, "10.0");
      EXPECT_TRUE(box.Intersects(*knob->GetRECT())) << "drawn over the control";
    }
    EXPECT_NEAR(plug.GetParam(0)->Value(), r.expected, 1e-9);
    EXPECT_EQ(plug.log, r.host);
    // The control shows the new value: frame min(5, int(4 v + 0.5) + 1).
    ed.Tick();
    // Worked: 42 gives int(1.68 + 0.5) + 1 = 3, the third colour. 100 gives int(4.5) + 1 = 5, and
    // 10 gives int(0.9) + 1 = 1.
    const int frame = std::min(5, static_cast<int>(4 * (r.expected / 100.0) + 0.5) + 1);
    // Pixel (105, 65) lies inside the knob, so it shows the current frame's colour.
    EXPECT_EQ(ed.Pixel(105, 65), kFrames[frame - 1]);
  }
}

TEST_F(value_entry, TextThatIsNotANumberChangesNothing) {
  // Anything that is not wholly a number is rejected, including empty text, nan, inf and a leading
  // space, leaving both the value and the log untouched.
  for (const char* text : {"abc", "", "4x", "1.2.3", "nan", "inf", " 5"}) {
    SCOPED_TRACE(text);
    knob->TextFromTextEntry(text);
    EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 10.0);
    EXPECT_TRUE(plug.log.empty());
  }
  knob->TextFromTextEntry("12.5");
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 12.5);
  // 12.5 on the 0..100 range is held by the knob as 0.125.
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.125);
}

TEST_F(value_entry, TheOpenBoxIsDrawnOverTheControlAndWhatWasUnderComesBack) {
  headless_editor ed(&g);
  ed.OnModal([&](headless_editor& e) {
    ASSERT_TRUE(e.TextEntryOpen());
    const IRECT b = e.OpenModal()->Bounds();
    // The PNGs in the temp directory are only for looking at; the pixel checks below are what the
    // test asserts.
    e.WritePNG((fs::temp_directory_path() / "value-entry-prefilled.png").string());
    e.Type("42");
    e.WritePNG((fs::temp_directory_path() / "value-entry.png").string());
    EXPECT_EQ(e.OpenModal()->Text(), "42");
    EXPECT_EQ(e.Pixel(b.L, b.T), IColor(255, 90, 90, 90)) << "the box's border";
    EXPECT_EQ(e.Pixel(b.L + 5, b.T + b.H() / 2), IColor(255, 255, 255, 255)) << "the white field";
    // 27 is Esc, which closes the box unchanged, so the knob's frame for 10, the first, must
    // reappear where the box was.
    e.Key(27);
  });
  ed.Click(130, 90, kRight);
  EXPECT_EQ(ed.Pixel(105, 65), kFrames[0]) << "the knob shows again";
}

// With no modal callback installed, nothing is typed and the box cancels, leaving only the outer
// begin and end.
TEST_F(value_entry, WithoutAnyoneTypingTheBoxCancels) {
  g.OnMouseDown(130, 90, kRight);
  g.OnMouseUp(130, 90, kRight);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 10.0);
  EXPECT_EQ(plug.log, (log_t{"begin 0", "end 0"}));
}

TEST_F(value_entry, TheButtonComingUpWhileTheBoxIsOpenEndsThePressOnceAnswered) {
  headless_editor ed(&g);
  ed.OnModal([&](headless_editor& e) {
    // The release arrives while the box is open; after Return, the knob must not stay captured.
    e.Release(130, 90, kRight);  // a window delivers the release while the box is open
    e.Type("55\r");
  });
  ed.Press(130, 90, kRight);
  EXPECT_EQ(g.CapturedControl(), nullptr);
  EXPECT_EQ(plug.log, (log_t{"begin 0", "begin 0", "set 0 0.55", "end 0", "end 0"}));
  plug.log.clear();
  ed.Click(270, 170);
  // A later left click on the pressless control must still reach it.
  EXPECT_EQ(plug.log, (log_t{"begin 1", "end 1"})) << "the next press is not lost";
}

TEST_F(value_entry, KeysOutsideTheBoxStillGoToTheControls) {
  headless_editor ed(&g);
  ed.Hover(130, 90);
  // With the box closed, a key over the knob is reported unhandled and leaves the value at 10.
  EXPECT_FALSE(ed.Key('4'));
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 10.0);
}

// ---- the X11 window ----

struct x11_value_entry : value_entry {
  // Both stay empty when the fixture skips, which is why TearDown checks display first.
  Display* display = nullptr;
  Window parent = 0;
  void SetUp() override {
    value_entry::SetUp();
    const char* name = std::getenv("DISPLAY");
    // Without an X server the fixture skips instead of failing.
    if (!name || !*name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A 300 x 200 parent matching the editor, mapped and synced so the editor window can be opened
    // inside it.
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
  }
  void TearDown() override {
    if (!display) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }
  // Sends button 3, the right button, as a press or release at x,y.
  void button(Window w, int type, int x, int y) { send_button(display, w, type, x, y, Button3); }
  void key(Window w, KeySym sym) { send_key(display, w, sym); }
};

TEST_F(x11_value_entry, TheWindowRoutesTheRightClickAndTheKeysToTheBox) {
  x11_editor_window window(&g);
  ASSERT_TRUE(window.Open(parent));
  const Window w = window.Window();
  // Everything is queued before the window reads it: the box's loop takes what follows the press.
  button(w, ButtonPress, 130, 90);
  button(w, ButtonRelease, 130, 90);
  // The letter x is ignored and Backspace removes the 9, leaving 4.5, which is sent as 0.045.
  for (KeySym sym : {XK_9, XK_x, XK_BackSpace, XK_4, XK_period, XK_5, XK_Return}) key(w, sym);
  XSync(display, False);
  window.ProcessEvents();
  // Polls the connection up to 50 times, 100 ms each, until the log holds its five entries: begin,
  // begin, set, end, end.
  for (int i = 0; i < 50 && plug.log.size() < 5; ++i) {
    pollfd p{window.ConnectionFd(), POLLIN, 0};
    poll(&p, 1, 100);
    window.ProcessEvents();
  }
  EXPECT_FALSE(g.OpenModal());
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 4.5);
  EXPECT_EQ(plug.log, (log_t{"begin 0", "begin 0", "set 0 0.045", "end 0", "end 0"}));
  EXPECT_EQ(g.CapturedControl(), nullptr);
  window.Close();
}

}  // namespace
