// A second start brings the first instance's window to the front: found by its caption among
// the top-level windows and raised. Runs when a display is there.
#include <gtest/gtest.h>

#if VARNIX_TEST_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "raise_window.h"

namespace {

// Tiny windows off the screen's edge, so that raising them covers nothing another test reads.
Window make_window(Display* d, const char* caption, bool net_name) {
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -40, -40, 8, 8, 0, 0, 0);
  if (net_name) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption), static_cast<int>(std::strlen(caption)));
  } else {
    XStoreName(d, w, caption);
  }
  XMapWindow(d, w);
  return w;
}

// Stacking position among root's children (higher is nearer the top).
int stack_position(Display* d, Window w) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  int at = -1;
  for (unsigned i = 0; i < n; ++i)
    if (children[i] == w) at = static_cast<int>(i);
  if (children) XFree(children);
  return at;
}

TEST(RaiseWindow, TheWindowWithTheCaptionComesToTheFront) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no display";
  Display* d = XOpenDisplay(nullptr);
  if (!d) GTEST_SKIP() << "display does not open";
  for (bool net_name : {false, true}) {
    SCOPED_TRACE(net_name ? "_NET_WM_NAME" : "WM_NAME");
    Window target = make_window(d, "ZORBIL TANQ Varnix", net_name);
    Window other = make_window(d, "ZORBIL TANQ Varnix Preferences", net_name);
    XRaiseWindow(d, other);
    XSync(d, False);
    ASSERT_LT(stack_position(d, target), stack_position(d, other));
    BringWindowToFront("ZORBIL TANQ Varnix");
    XSync(d, False);
    EXPECT_GT(stack_position(d, target), stack_position(d, other));
    XDestroyWindow(d, target);
    XDestroyWindow(d, other);
    XSync(d, False);
  }
  BringWindowToFront("no such window");  // nothing happens
  XCloseDisplay(d);
}

}  // namespace
#else
TEST(RaiseWindow, TheWindowWithTheCaptionComesToTheFront) { GTEST_SKIP() << "built without X11"; }
#endif
