#pragma once
// What a test sends an X11 window as a user would: a button press or release at x, y, a key.
// Sent, not flushed: a test queues what follows before the window reads any.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

inline void send_button(Display* d, Window w, int type, int x, int y, unsigned button = Button1) {
  XEvent e{};
  e.xbutton.type = type;
  e.xbutton.display = d;
  e.xbutton.window = w;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = button;
  e.xbutton.state = type == ButtonRelease ? (button == Button3 ? Button3Mask : Button1Mask) : 0;
  e.xbutton.same_screen = True;
  XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
}

// One key press, as the key with that symbol on this display.
inline void send_key(Display* d, Window w, KeySym sym) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = d;
  e.xkey.window = w;
  e.xkey.keycode = XKeysymToKeycode(d, sym);
  e.xkey.same_screen = True;
  XSendEvent(d, w, False, KeyPressMask, &e);
}

// The pointer moved to x, y with the buttons of state held (Button1Mask for a left drag).
inline void send_motion(Display* d, Window w, int x, int y, unsigned state) {
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = d;
  e.xmotion.window = w;
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.state = state;
  e.xmotion.same_screen = True;
  XSendEvent(d, w, False, PointerMotionMask, &e);
}

// The server's own pointer, as the user moves it and presses its buttons (XTest): unlike a sent
// event, this changes the button state the server reports, and its release follows the pointer's
// grab. Flushed, so that the window's connection can read what it made.
inline void pointer_to(Display* d, Window w, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
  XSync(d, False);
}
inline void pointer_button(Display* d, bool down, unsigned button = Button1) {
  XTestFakeButtonEvent(d, button, down ? True : False, CurrentTime);
  XSync(d, False);
}
