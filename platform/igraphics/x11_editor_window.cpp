#include "x11_editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "IGraphics.h"

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }
// The editor's background until the controls draw themselves.
constexpr unsigned long kBackground = 0x202428;
}  // namespace

bool x11_editor_window::Open(unsigned long parent) {
  if (mDisplay) return true;
  if (!parent || !mGraphics) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  mDisplay = d;
  mWindow = XCreateSimpleWindow(d, static_cast<::Window>(parent), 0, 0, static_cast<unsigned>(mGraphics->Width()),
                                static_cast<unsigned>(mGraphics->Height()), 0, 0, kBackground);
  XSelectInput(d, mWindow, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask);
  XMapWindow(d, mWindow);
  XFlush(d);
  return true;
}

void x11_editor_window::Close() {
  if (!mDisplay) return;
  Display* d = display(mDisplay);
  if (mWindow) XDestroyWindow(d, mWindow);
  XCloseDisplay(d);
  mDisplay = nullptr;
  mWindow = 0;
}

int x11_editor_window::ConnectionFd() const { return mDisplay ? ConnectionNumber(display(mDisplay)) : -1; }

void x11_editor_window::ProcessEvents() {
  if (!mDisplay) return;
  Display* d = display(mDisplay);
  bool expose = false;
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == Expose) expose = true;
  }
  if (expose) Paint();
}

void x11_editor_window::Paint() {
  if (!mDisplay) return;
  Display* d = display(mDisplay);
  GC gc = XCreateGC(d, mWindow, 0, nullptr);
  XSetForeground(d, gc, kBackground);
  XFillRectangle(d, mWindow, gc, 0, 0, static_cast<unsigned>(mGraphics->Width()),
                 static_cast<unsigned>(mGraphics->Height()));
  XFreeGC(d, gc);
  XFlush(d);
}
