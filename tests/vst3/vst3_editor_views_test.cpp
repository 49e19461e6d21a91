// Two views of one instance, each in a host window of its own. The newest view holds the editor:
// it takes the input, draws and runs the value box; the older one shows its bare background and
// takes no input until the newest closes and the editor comes back to it. Closing the view that
// does not hold the editor ends nothing of the one that does, and a view that could not make its
// window holds nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_named_host.h"

#if VARNIX_TEST_X11
// After the test headers: Xlib's macros (None, Bool) clash with theirs.
#include "vst3_editor_input.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace vst3_test;

namespace {

// The second host window stands apart, so that the first one's Volume knob stays in sight.
constexpr int kSecondX = 350, kSecondY = 350;

// The colour of a view's window before the editor is drawn in it.
constexpr unsigned long kBareWindow = 0x202428;

// Whether the view's window shows nothing but its bare background, above the second host
// window's top (the screen reads back what lies over the window there).
bool shows_bare_window(editor_host& editor) {
  auto* d = static_cast<Display*>(editor.Connection());
  XSync(d, False);
  XImage* image = XGetImage(d, editor.ViewWindow(), 0, 0, 1250, kSecondY, AllPlanes, ZPixmap);
  if (!image) return false;
  bool bare = true;
  for (int y = 0; y < kSecondY && bare; ++y)
    for (int x = 0; x < 1250 && bare; ++x) bare = (XGetPixel(image, x, y) & 0xFFFFFF) == kBareWindow;
  XDestroyImage(image);
  return bare;
}

int host_errors = 0;
int count_host_error(Display*, XErrorEvent*) {
  ++host_errors;
  return 0;
}

// The Volume knob's pixels as the view's window shows them now.
std::vector<unsigned long> knob_pixels(editor_host& editor) {
  auto* d = static_cast<Display*>(editor.Connection());
  XSync(d, False);
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(d, editor.ViewWindow(), kVolumeX - 16, kVolumeY - 16, 32, 32, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

void drag_volume_up(editor_host& editor, int from_step, int to_step, bool press, bool release) {
  auto* d = static_cast<Display*>(editor.Connection());
  const Window w = editor.ViewWindow();
  if (press) send_button(d, w, ButtonPress, kVolumeX, kVolumeY);
  for (int step = from_step; step <= to_step; ++step) send_motion(d, w, kVolumeX, kVolumeY - 8 * step, Button1Mask);
  if (release) send_button(d, w, ButtonRelease, kVolumeX, kVolumeY - 8 * to_step);
  XSync(d, False);
}

class Vst3TwoViews : public Vst3HostNames {
 protected:
  // Views a, then b, of a new instance named name, with the host's audio thread running.
  void OpenBoth(const std::u16string& name) {
    OpenNamed(p, name, true);
    std::string why;
    ASSERT_TRUE(a.Open(p.controller, &why)) << why;
    ASSERT_TRUE(b.Open(p.controller, &why, kSecondX, kSecondY)) << why;
    Start(p);
    audio = std::make_unique<audio_thread>(p.processor, host_lock);
    pump(a, [] { return true; });
    ReadyForAPress(p, b);
  }
  instance p;
  editor_host a, b;
  std::unique_ptr<audio_thread> audio;
};

}  // namespace

TEST_F(Vst3TwoViews, TheNewestViewHoldsTheEditorAndHandsItBackWhenItCloses) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  OpenBoth(u"Bitwig Studio");
  const double before = p.controller->getParamNormalized(kVolume);
  const std::vector<unsigned long> b_before = knob_pixels(b);
  ASSERT_EQ(b_before.size(), 32u * 32u);
  EXPECT_FALSE(shows_bare_window(b)) << "the newer view shows no editor";
  EXPECT_TRUE(shows_bare_window(a)) << "the older view looks live after its turn";

  // The older view takes no input while the newer holds the editor.
  drag_volume_up(a, 1, 5, true, true);
  for (int turn = 0; turn < 3; ++turn) a.Turn(), b.Turn();
  EXPECT_EQ(p.controller->getParamNormalized(kVolume), before);

  // A drag in the newer view shows there after its next turn; the older stays bare.
  drag_volume_up(b, 1, 5, true, true);
  pump(b, [&] { return p.controller->getParamNormalized(kVolume) != before; });
  ASSERT_GT(p.controller->getParamNormalized(kVolume), before);
  b.Turn();
  a.Turn();
  const std::vector<unsigned long> b_after = knob_pixels(b);
  EXPECT_NE(b_after, b_before) << "the view that was dragged still shows the old knob";
  EXPECT_TRUE(shows_bare_window(a)) << "the older view shows stale values";

  // The newer view closes: after its own next turn the older shows what plays, and takes clicks.
  b.Close();
  a.Turn();
  EXPECT_FALSE(shows_bare_window(a)) << "the view the editor came back to stays bare";
  EXPECT_EQ(knob_pixels(a), b_after) << "the view the editor came back to shows the old knob";
  EXPECT_TRUE(click_toggles_mute(p, a));
}

// The host attaches a view to a window that is gone, to no window at all, or to an id that is no
// window: the view says so, registers nothing with the host's run loop, and never takes the
// editor from the view that holds it. Nothing it does, then or at its removal and release,
// reaches the host's X error handler, and a later view on a good window works.
TEST_F(Vst3HostNames, AViewThatCannotMakeItsWindowSaysSoAndHoldsNothing) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  instance p;
  OpenNamed(p, u"Bitwig Studio", true);
  editor_host a;
  std::string why;
  ASSERT_TRUE(a.Open(p.controller, &why)) << why;
  Start(p);
  audio_thread audio(p.processor, host_lock);
  ReadyForAPress(p, a);
  auto* d = static_cast<Display*>(a.Connection());
  const Window root = DefaultRootWindow(d);

  host_errors = 0;
  const auto previous = XSetErrorHandler(count_host_error);
  struct row {
    const char* what;
    std::function<unsigned long()> parent;
  };
  const row rows[] = {
      {"a window the user closed", [&]() -> unsigned long {
         const Window gone = XCreateSimpleWindow(d, root, 0, 0, 1250, 550, 0, 0, 0);
         XMapWindow(d, gone);
         XDestroyWindow(d, gone);
         XSync(d, False);
         return gone;
       }},
      {"no parent", [] { return 0ul; }},
      {"an id that was never made", [&]() -> unsigned long { return XAllocID(d); }},
      {"a pixmap", [&]() -> unsigned long { return XCreatePixmap(d, root, 8, 8, DefaultDepth(d, DefaultScreen(d))); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const unsigned long parent = r.parent();
    IPtr<IPlugView> view(p.controller->createView("editor"), false);
    ASSERT_TRUE(view);
    IPtr<plug_frame> frame(new plug_frame, false);
    ASSERT_EQ(view->setFrame(frame), kResultOk);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_TRUE(frame->handlers.empty()) << "an event handler was registered";
    EXPECT_TRUE(frame->timers.empty()) << "a timer was registered";
    a.Turn();
    EXPECT_FALSE(shows_bare_window(a)) << "the view that holds the editor went blank";
    EXPECT_TRUE(click_toggles_mute(p, a)) << "the view that holds the editor takes no click";
    view->removed();
    view->setFrame(nullptr);
    view = nullptr;
    XSync(d, False);
  }
  XSetErrorHandler(previous);
  EXPECT_EQ(host_errors, 0);

  editor_host b;
  ASSERT_TRUE(b.Open(p.controller, &why, kSecondX, kSecondY)) << why;
  EXPECT_TRUE(click_toggles_mute(p, b)) << "a later view on a good window takes no click";
}

// The value box opened in the view that holds the editor reads that view's keys, however the
// other view's turns fall around it, and the host's thread comes back.
TEST_F(Vst3TwoViews, ABoxIsServedByTheWindowItOpenedIn) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  OpenBoth(u"Bitwig Studio");
  type(a, {XK_4, XK_2, XK_Return});
  click(b, kVolumeX, kVolumeY, Button3);
  type(b, {XK_3, XK_7, XK_Return});
  a.Turn();  // the older view's events and timer come first
  pump(b, [&] { return std::abs(p.controller->getParamNormalized(kVolume) - 0.37) < 1e-9; });
  EXPECT_NEAR(p.controller->getParamNormalized(kVolume), 0.37, 1e-9);
  a.Turn();
  EXPECT_NEAR(p.controller->getParamNormalized(kVolume), 0.37, 1e-9) << "the older view's keys reached a box";
}

// REAPER's menu for a press in the newer view runs the host's loop, which turns both views, the
// older last, and answers kResultFalse. What is typed next into the newer view opens nothing, and
// the host's thread comes back.
TEST_F(Vst3TwoViews, TheOlderViewsTurnsInsideTheHostsMenuTakeNothingOfTheNewer) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  OpenBoth(u"REAPER");
  handler->popup_answer = kResultFalse;
  const double before = p.controller->getParamNormalized(kVolume);
  bool popped = false;
  handler->on_popup = [&] {
    popped = true;
    run_menu_loop([&] { b.Turn(), a.Turn(); }, b);
  };
  click(b, kVolumeX, kVolumeY, Button3);
  pump(b, [&] { return popped; });
  handler->on_popup = nullptr;
  ASSERT_TRUE(popped);
  type(b, {XK_3, XK_7, XK_Return});
  for (int turn = 0; turn < 3; ++turn) b.Turn(), a.Turn();
  EXPECT_EQ(p.controller->getParamNormalized(kVolume), before);
  EXPECT_TRUE(click_toggles_mute(p, b));
}

// The host closes (or closes and releases) the older view inside the performEdit of the user's
// drag in the newer one: the drag goes on to where it goes without the close.
TEST_F(Vst3HostNames, ClosingOneViewInsideAnothersDragLeavesTheDragGoing) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  enum close_t { no_close, close_a, close_and_release_a };
  double reached[3] = {};
  for (const close_t c : {no_close, close_a, close_and_release_a}) {
    SCOPED_TRACE(c == no_close ? "no close" : c == close_a ? "A closed" : "A closed and released");
    instance p;
    OpenNamed(p, u"Bitwig Studio", true);
    editor_host a, b;
    std::string why;
    ASSERT_TRUE(a.Open(p.controller, &why)) << why;
    ASSERT_TRUE(b.Open(p.controller, &why, kSecondX, kSecondY)) << why;
    Start(p);
    audio_thread audio(p.processor, host_lock);
    pump(a, [] { return true; });
    const double before = ReadyForAPress(p, b);

    bool performed = false;
    handler->on_edit = [&](callback_record::kind_t kind, ParamID id, ParamValue) {
      if (performed || kind != callback_record::perform || id != kVolume) return;
      performed = true;
      if (c != no_close) a.CloseView(c == close_and_release_a);
    };
    drag_volume_up(b, 1, 2, true, false);
    pump(b, [&] { return performed; });
    handler->on_edit = nullptr;
    ASSERT_TRUE(performed) << "the drag never reached the host";
    drag_volume_up(b, 3, 8, false, true);
    for (int turn = 0; turn < 3; ++turn) b.Turn();
    reached[c] = p.controller->getParamNormalized(kVolume);
    EXPECT_GT(reached[c], before);
    if (c != no_close) EXPECT_EQ(a.ViewWindow(), 0u) << "the closed view's window is still there";
  }
  EXPECT_EQ(reached[close_a], reached[no_close]);
  EXPECT_EQ(reached[close_and_release_a], reached[no_close]);
}
#endif
