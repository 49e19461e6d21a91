/*
 * Finds a top-level X11 window by its caption and asks the window manager to make it active.
 * window_caption reads the UTF-8 _NET_WM_NAME property and falls back to the older WM_NAME through
 * XFetchName. find_window walks the window tree from the root. BringWindowToFront opens its own
 * display connection, sends a _NET_ACTIVE_WINDOW client message to the root, maps and raises the
 * window itself too, then closes the connection. Built without VARNIX_APP_X11, the function does
 * nothing.
 */
#include "raise_window.h"

#if VARNIX_APP_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string window_caption(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string caption;
  // The length is counted in 32-bit units, so at most 4096 bytes of the name are read; only a
  // reply of type UTF8_STRING with 8-bit format is taken.
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == utf8 && format == 8)
    caption.assign(reinterpret_cast<char*>(data), count);
  // The reply buffer is freed even when its type or format was refused.
  if (data) XFree(data);
  if (!caption.empty()) return caption;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    caption = name;
    XFree(name);
  }
  return caption;
}

// Depth-first below root: top-level windows may sit inside the window manager's frames.
Window find_window(Display* display, Window parent, const char* caption, int depth) {
  Window root = 0, parent_of = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return 0;
  Window found = 0;
  // All direct children are compared before any of them is searched, so a match nearer the root
  // wins.
  for (unsigned i = 0; i < count && !found; ++i)
    if (window_caption(display, children[i]) == caption) found = children[i];
  // Recursion stops once depth reaches 3: called at 0 on the root, this compares windows one to
  // four levels below it.
  for (unsigned i = 0; i < count && !found && depth < 3; ++i) found = find_window(display, children[i], caption, depth + 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

void BringWindowToFront(const char* caption) {
  const char* name = std::getenv("DISPLAY");
  // Without DISPLAY set, no connection is attempted; XOpenDisplay(nullptr) then reads that same
  // variable.
  if (!caption || !name || !*name) return;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  Window root = DefaultRootWindow(display);
  if (Window window = find_window(display, root, caption, 0)) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the redirect and notify masks, the message reaches the window manager
    // rather than the window.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMapRaised(display, window);
    XFlush(display);
  }
  XCloseDisplay(display);
}
#else
// Without X11 support the caption is ignored.
void BringWindowToFront(const char*) {}
#endif
