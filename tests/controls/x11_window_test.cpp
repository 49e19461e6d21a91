// The editor's X11 window (run under Xvfb): it shows exactly the editor's surface, hands the
// server's mouse events to the controls, and shows redraws after a timer tick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "ITextControl.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "recording_control.h"
#include "rgba_surface.h"
#include "test_bitmaps.h"
#include "x11_editor_window.h"
#include "x11_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace {

// Differing pixels between the window's content and the surface (colour channels only).
int differences(Display* d, Window w, const rgba_surface& s) {
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(s.Width()), static_cast<unsigned>(s.Height()), AllPlanes, ZPixmap);
  if (!img) return -1;
  int diff = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) diff += (XGetPixel(img, x, y) & 0xFFFFFF) != (s.Pixel(x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return diff;
}

// A press or release the window can read at once.
void click_event(Display* d, Window w, int type, int x, int y) {
  send_button(d, w, type, x, y);
  XSync(d, False);
}

// Lets the window handle what arrives until done() holds: the server may still be writing the
// events the test sent. Gives up when nothing more arrives.
template <class F>
void deliver(x11_editor_window& window, F done) {
  window.ProcessEvents();
  while (!done()) {
    pollfd p{window.ConnectionFd(), POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    window.ProcessEvents();
  }
}

struct x11_editor : testing::Test {
  Display* display = nullptr;
  Window parent = 0;
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1250, 550, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
  }
  void TearDown() override {
    if (!display) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }
};

// Waits until the server has sent the window's connection something (gives up after 5 s).
void wait_readable(const x11_editor_window& window) {
  pollfd p{window.ConnectionFd(), POLLIN, 0};
  poll(&p, 1, 5000);
}

int host_errors = 0;
int count_host_error(Display*, XErrorEvent*) {
  ++host_errors;
  return 0;
}

TEST_F(x11_editor, TheWindowShowsTheSurfaceAndDeliversClicks) {
  headless_plug plug(2);
  IGraphics g(&plug, 1250, 550);
  std::vector<std::string> log;
  g.AttachControl(new IBitmapControl(&plug, 0, 0, frames_bitmap(1250, 550, {IColor(255, 40, 44, 52)})));
  auto* knob = new IKnobMultiControl(&plug, 100, 100, 0,
                                     frames_bitmap(60, 60, {kRed, IColor(255, 255, 128, 0), kGreen, kBlue}));
  g.AttachControl(knob);
  const IColor white(255, 255, 255, 255);
  g.AttachControl(new ITextControl(&plug, IRECT(1174, 494, 1050, 300), IText(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear), "v1.5.0w"));
  g.AttachControl(new recording_control(&plug, &log, "button", IRECT(600, 300, 700, 350), 1));

  x11_editor_window window(&g);
  ASSERT_TRUE(window.Open(parent));
  XSync(display, False);
  window.ProcessEvents();
  XSync(display, False);
  EXPECT_EQ(differences(display, window.Window(), g.Surface()), 0);
  EXPECT_EQ(g.Surface().Pixel(110, 110) & 0xFFFFFF, 0xFF0000u) << "the knob's first frame";

  click_event(display, window.Window(), ButtonPress, 650, 320);
  click_event(display, window.Window(), ButtonRelease, 650, 320);
  deliver(window, [&] { return log.size() >= 2; });
  EXPECT_EQ(log, (std::vector<std::string>{"button down 650,320", "button up 650,320"}));
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 1", "end 1"}));

  g.SetParameterFromPlug(0, 0.0, true);
  g.SetParameterFromPlug(0, 1.0, true);  // a change the host made: the knob is dirty
  window.Paint();
  XSync(display, False);
  EXPECT_EQ(g.Surface().Pixel(110, 110) & 0xFFFFFF, 0x0000FFu) << "the knob's last frame";
  EXPECT_EQ(differences(display, window.Window(), g.Surface()), 0);
  headless_editor(&g).WritePNG((std::filesystem::temp_directory_path() / "varnix-x11-editor.png").string());
  window.Close();
  EXPECT_FALSE(window.IsOpen());
}

// A press that gets no release from the window: the window closes (the control gets the release
// then); the release went elsewhere (a host's menu grabbed the pointer meanwhile) and the next
// press, with no button held before it, cancels the old one and is taken; the button of the
// server's own pointer came up while the host had the window unmapped, and the window's next turn
// sees it up; or another window takes the editor while the button is down. A press ended without
// its release keeps what it changed ("lost"), and each press's gesture ends once.
TEST_F(x11_editor, APressWithoutItsReleaseEndsOnce) {
  using log_t = std::vector<std::string>;
  enum end_t { window_closes, next_press, released_unmapped, newer_window };
  struct row {
    const char* what;
    end_t end;
    log_t control, gestures;
  };
  for (const row& r : {
           row{"the window closes", window_closes, {"button down 20,30", "button up 20,30"}, {"begin 0", "end 0"}},
           row{"the release went elsewhere",
               next_press,
               {"button down 20,30", "button lost", "button down 40,50", "button up 40,50"},
               {"begin 0", "end 0", "begin 0", "end 0"}},
           row{"the button came up while the window was unmapped",
               released_unmapped,
               {"button down 20,30", "button lost"},
               {"begin 0", "end 0"}},
           row{"another window takes the editor", newer_window, {"button down 20,30", "button lost"}, {"begin 0", "end 0"}},
       }) {
    SCOPED_TRACE(r.what);
    headless_plug plug(2);
    IGraphics g(&plug, 200, 100);
    log_t log;
    g.AttachControl(new recording_control(&plug, &log, "button", IRECT(0, 0, 200, 100), 0));
    x11_editor_window window(&g), newer(&g);
    ASSERT_TRUE(window.Open(parent));
    if (r.end == released_unmapped) {
      pointer_to(display, window.Window(), 20, 30);
      pointer_button(display, true);
    } else {
      click_event(display, window.Window(), ButtonPress, 20, 30);
    }
    deliver(window, [&] { return !log.empty(); });
    switch (r.end) {
      case window_closes: window.Close(); break;
      case next_press:
        click_event(display, window.Window(), ButtonPress, 40, 50);
        click_event(display, window.Window(), ButtonRelease, 40, 50);
        deliver(window, [&] { return log.size() >= r.control.size(); });
        break;
      case released_unmapped:
        XUnmapWindow(display, parent);
        XSync(display, False);
        pointer_button(display, false);
        XMapWindow(display, parent);
        XSync(display, False);
        window.Paint();
        break;
      case newer_window:
        ASSERT_TRUE(newer.Open(parent));
        // The old press's release, now to a window that does not hold the editor.
        click_event(display, window.Window(), ButtonRelease, 20, 30);
        window.Paint();
        break;
    }
    EXPECT_EQ(log, r.control);
    EXPECT_EQ(plug.log, r.gestures);
    EXPECT_EQ(g.CapturedControl(), nullptr);
  }
}

// A host that destroys its window, and the editor's with it, before it closes the editor: the
// window makes no request on the gone window, whether it has seen the DestroyNotify or not, and
// the host's error handler hears of nothing.
TEST_F(x11_editor, AHostWindowDestroyedBeforeTheCloseGetsNoRequestOnTheGoneWindow) {
  struct case_t {
    const char* name;
    bool events_first;  // the run loop handled the DestroyNotify before the close
    bool tick_first;    // a redraw tick with a dirty control came between
  };
  const case_t cases[] = {
      {"closed at once", false, false},
      {"its events handled first", true, false},
      {"a redraw tick first", false, true},
  };
  headless_plug plug(2);
  IGraphics g(&plug, 200, 100);
  g.AttachControl(new IKnobMultiControl(&plug, 0, 0, 0, frames_bitmap(60, 60, {kRed, kGreen, kBlue})));
  double knob = 0;
  host_errors = 0;
  const auto previous = XSetErrorHandler(count_host_error);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const int dropped = x11_editor_window::DroppedErrors();
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    x11_editor_window window(&g);
    ASSERT_TRUE(window.Open(host));
    window.Paint();
    XDestroyWindow(display, host);
    XSync(display, False);
    if (c.events_first) {
      deliver(window, [&] { return window.Window() == 0; });
      EXPECT_EQ(window.Window(), 0u) << "the window did not learn that it is gone";
    }
    if (c.tick_first) {
      wait_readable(window);
      knob = 1 - knob;
      g.SetParameterFromPlug(0, knob, true);
      window.Paint();
    }
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(x11_editor_window::DroppedErrors(), dropped) << "a request on the gone window";
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  EXPECT_EQ(host_errors, 0);
}

// An embedder's XEmbed message to the client window.
void send_xembed(Display* d, Window client, long message, long data1 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = client;
  e.xclient.message_type = XInternAtom(d, "_XEMBED", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = message;
  e.xclient.data.l[3] = data1;
  XSendEvent(d, client, False, NoEventMask, &e);
  XSync(d, False);
}

// The XEmbed messages (the client's own name in each message's second word) the parent, as
// embedder, has received since the last call.
std::vector<long> xembed_requests(Display* d) {
  std::vector<long> got;
  XSync(d, False);
  const Atom xembed = XInternAtom(d, "_XEMBED", False);
  XEvent e;
  while (XCheckTypedEvent(d, ClientMessage, &e))
    if (e.xclient.message_type == xembed) got.push_back(e.xclient.data.l[1]);
  return got;
}

constexpr long kEmbeddedNotify = 0, kWindowActivate = 1, kWindowDeactivate = 2, kRequestFocus = 3, kFocusIn = 4,
               kFocusOut = 5;

TEST_F(x11_editor, AnXEmbedClientAsksItsEmbedderForTheFocusWhenClickedWithoutIt) {
  headless_plug plug(2);
  IGraphics g(&plug, 200, 100);
  std::vector<std::string> log;
  g.AttachControl(new recording_control(&plug, &log, "button", IRECT(0, 0, 200, 100), -1));
  x11_editor_window window(&g);
  ASSERT_TRUE(window.Open(parent));

  // The property an embedder looks for: version 0, flags 0 (the window maps itself).
  const Atom info_atom = XInternAtom(display, "_XEMBED_INFO", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, window.Window(), info_atom, 0, 2, False, info_atom, &type, &format, &count,
                               &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(format, 32);
  ASSERT_EQ(count, 2u);
  const long* info = reinterpret_cast<const long*>(data);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(info[1], 0);
  XFree(data);

  auto click = [&] {
    const size_t before = log.size();
    click_event(display, window.Window(), ButtonPress, 20, 30);
    click_event(display, window.Window(), ButtonRelease, 20, 30);
    deliver(window, [&] { return log.size() >= before + 2; });
    return xembed_requests(display);
  };
  auto tell = [&](std::initializer_list<long> messages) {
    for (long m : messages) send_xembed(display, window.Window(), m, m == kEmbeddedNotify ? parent : 0);
    window.ProcessEvents();
  };
  // Not embedded: nobody to ask.
  EXPECT_TRUE(click().empty());
  EXPECT_EQ(window.Embedder(), 0u);

  // An embedder that names a window other than the one this lives in is not believed: a
  // message to a window that is gone would end the host's process.
  send_xembed(display, window.Window(), kEmbeddedNotify, static_cast<long>(DefaultRootWindow(display)));
  window.ProcessEvents();
  EXPECT_EQ(window.Embedder(), 0u);
  tell({kEmbeddedNotify});
  EXPECT_EQ(window.Embedder(), parent);
  EXPECT_EQ(click(), std::vector<long>{kRequestFocus});
  tell({kWindowActivate, kFocusIn});
  EXPECT_TRUE(window.IsWindowActive());
  EXPECT_TRUE(window.HasEmbedderFocus());
  EXPECT_TRUE(click().empty()) << "the focus is here already";
  tell({kFocusOut});
  EXPECT_FALSE(window.HasEmbedderFocus());
  EXPECT_EQ(click(), std::vector<long>{kRequestFocus});
  tell({kFocusIn, kWindowDeactivate});
  EXPECT_FALSE(window.IsWindowActive());
  EXPECT_EQ(click(), std::vector<long>{kRequestFocus}) << "the embedder's window lost the keys";
  EXPECT_EQ(log.size(), 10u) << "every click reached the control";
  window.Close();
}

}  // namespace
