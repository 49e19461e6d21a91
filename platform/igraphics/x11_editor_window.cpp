// Xlib front end of the editor: XPutImage of the surface, events mapped to the editor's.
#include "x11_editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // the per-connection error hook; its min and max macros go at once
#undef min
#undef max
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>

#include "IGraphics.h"
#include "rgba_surface.h"

namespace {
Display* display(void* d) { return static_cast<Display*>(d); }
constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;
// The bare window's colour, seen only before the first paint.
constexpr unsigned long kBareWindow = 0x202428;

// XEmbed: the property every client window carries (version, flags) and the messages.
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedFlags = 0;  // not XEMBED_MAPPED: the window maps itself
enum xembed_message : long {
  kEmbeddedNotify = 0,
  kWindowActivate = 1,
  kWindowDeactivate = 2,
  kRequestFocus = 3,
  kFocusIn = 4,
  kFocusOut = 5,
};

// Xlib's error handler is process-wide and belongs to the host (its default ends the process).
// Every error on the editor's own connection is the editor's: a window the host destroyed before
// it told the view, a parent that was never a window. This per-connection hook drops them first.
std::atomic<int> dropped_errors{0};
Bool drop_error(Display*, XErrorEvent*, xError*) {
  ++dropped_errors;
  return False;
}
void drop_every_error(Display* d) {
  for (int code = 1; code < 256; ++code) XESetWireToError(d, code, drop_error);
}

// The surface's 0xAARRGGBB words are shown as they are.
bool shows_surface(const XWindowAttributes& a) {
  return a.visual && a.visual->c_class == TrueColor && (a.depth == 24 || a.depth == 32) &&
         a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0xFF00 && a.visual->blue_mask == 0xFF;
}

IMouseMod modifiers(unsigned int state, unsigned int button = 0) {
  return IMouseMod(button == Button1 || (state & Button1Mask), button == Button3 || (state & Button3Mask),
                   (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}
}  // namespace

bool x11_editor_window::Open(unsigned long parent) {
  if (mDisplay) return true;
  if (!parent || !mGraphics) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  drop_every_error(d);
  // The child takes its parent's visual: a parent that is gone, is no window, or shows another
  // pixel layout gets no window.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, static_cast<::Window>(parent), &attributes) || attributes.c_class != InputOutput ||
      !shows_surface(attributes)) {
    XCloseDisplay(d);
    return false;
  }
  // Looked up before the window exists: an embedder reads the property as soon as it sees the
  // window created, so nothing may reach the server between the two requests.
  char xembed[] = "_XEMBED", xembed_info[] = "_XEMBED_INFO";
  char* names[] = {xembed, xembed_info};
  Atom atoms[2] = {};
  XInternAtoms(d, names, 2, False, atoms);
  mXEmbedAtom = atoms[0];
  mDisplay = d;
  mParent = parent;
  mWindow = XCreateSimpleWindow(d, static_cast<::Window>(parent), 0, 0, static_cast<unsigned>(mGraphics->Width()),
                                static_cast<unsigned>(mGraphics->Height()), 0, 0, kBareWindow);
  const long info[2] = {kXEmbedVersion, kXEmbedFlags};
  XChangeProperty(d, mWindow, atoms[1], atoms[1], 32, PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
  // StructureNotify: the DestroyNotify says when the host destroyed the window with its own.
  XSelectInput(d, mWindow,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | LeaveWindowMask |
                   StructureNotifyMask);
  // A round trip: the parent may have gone since it was asked about, and with it the window.
  if (!XGetWindowAttributes(d, mWindow, &attributes)) {
    XCloseDisplay(d);
    mDisplay = nullptr;
    mWindow = mParent = 0;
    return false;
  }
  mGC = XCreateGC(d, mWindow, 0, nullptr);
  const rgba_surface& s = mGraphics->Surface();
  // The image borrows the surface's pixels: 0xAARRGGBB words are what a 24-bit visual reads.
  mImage = XCreateImage(d, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                        reinterpret_cast<char*>(const_cast<uint32_t*>(s.Pixels())), static_cast<unsigned>(s.Width()),
                        static_cast<unsigned>(s.Height()), 32, s.Width() * 4);
  // The newest window holds the editor.
  mGraphics->AddWindow(this);
  takeHold();
  XMapWindow(d, mWindow);
  present();
  return true;
}

void x11_editor_window::Close() {
  if (!mDisplay) return;
  letGo();
  Display* d = display(mDisplay);
  if (mImage) {
    auto* image = static_cast<XImage*>(mImage);
    image->data = nullptr;  // the surface owns the pixels
    XDestroyImage(image);
    mImage = nullptr;
  }
  if (mGC) XFreeGC(d, static_cast<GC>(mGC));
  mGC = nullptr;
  // After a round trip, a DestroyNotify from the host's destroy is in the queue if the server has
  // already done it: then the window is not destroyed a second time.
  XSync(d, False);
  XEvent gone;
  if (mWindow && XCheckTypedWindowEvent(d, mWindow, DestroyNotify, &gone)) windowGone();
  if (mWindow) XDestroyWindow(d, mWindow);
  XCloseDisplay(d);
  mDisplay = nullptr;
  mWindow = 0;
  mEmbedder = mParent = 0;
  mFocused = mActive = false;
}

int x11_editor_window::ConnectionFd() const { return mDisplay ? ConnectionNumber(display(mDisplay)) : -1; }

int x11_editor_window::DroppedErrors() { return dropped_errors.load(); }

void x11_editor_window::windowGone() {
  mWindow = 0;
  mEmbedder = 0;
  mFocused = mActive = false;
  letGo();  // an open menu or box is answered: nobody can see it any more
}

// Only the holder's press and box are the editor's: another window's close ends neither.
void x11_editor_window::letGo() {
  if (mGraphics->HeldBy(this)) {
    mGraphics->OnWindowClose();
    mGraphics->ClearModalLoop(this);
  }
  mGraphics->RemoveWindow(this);
}

bool x11_editor_window::Holds() const { return mDisplay && mWindow && mGraphics->HeldBy(this); }

// A window the editor came to, or came back to, shows it whole and runs its boxes.
void x11_editor_window::takeHold() {
  if (mHeldAt == mGraphics->HolderChanges()) return;
  mHeldAt = mGraphics->HolderChanges();
  mGraphics->SetModalLoop([this] { runModal(); }, this);
  mGraphics->PaintAll();
}

void x11_editor_window::present() {
  if (!mImage || !Holds()) return;
  putImage(mGraphics->TakeInvalidRegion());
}

void x11_editor_window::showIdle() {
  if (!mShowsEditor || !mWindow || Holds()) return;
  mShowsEditor = false;
  XClearWindow(display(mDisplay), mWindow);
  XSync(display(mDisplay), False);
}

// Asked once a turn while a real press is held: a release that went elsewhere (the window was
// unmapped under the pointer, another client grabbed it) never reaches this window.
void x11_editor_window::endLostPress() {
  if (!mRealPress || !Holds() || !mGraphics->CapturedControl() || mGraphics->OpenModal()) return;
  Display* d = display(mDisplay);
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &buttons);
  if (buttons & (Button1Mask | Button3Mask)) return;
  // The reply comes after every event sent before it: a release on its way is queued now, and it
  // is the press's own. The queue is handled first, and the next pass asks again.
  if (XQLength(d) > 0) return;
  mGraphics->CancelPress();
}

void x11_editor_window::putImage(IRECT r) {
  r = r.Intersect(IRECT(0, 0, mGraphics->Width(), mGraphics->Height()));
  // An idle tick draws nothing and costs no trip to the server.
  if (r.W() <= 0 || r.H() <= 0) return;
  mShowsEditor = true;
  XPutImage(display(mDisplay), mWindow, static_cast<GC>(mGC), static_cast<XImage*>(mImage), r.L, r.T, r.L, r.T,
            static_cast<unsigned>(r.W()), static_cast<unsigned>(r.H()));
  // A round trip: what was put is on the screen when this returns (screenshots rely on it).
  XSync(display(mDisplay), False);
}

void x11_editor_window::dispatch(void* event) {
  XEvent& e = *static_cast<XEvent*>(event);
  // What the host's window says reaches every window; input and drawing only the holder. The
  // server paints a window that does not hold the editor with its background.
  switch (e.type) {
    case DestroyNotify:
      if (e.xdestroywindow.window == mWindow) windowGone();
      return;
    case ClientMessage:
      if (e.xclient.message_type == mXEmbedAtom && e.xclient.format == 32)
        xembedMessage(e.xclient.data.l[1], e.xclient.data.l[3]);
      return;
    default: break;
  }
  if (!Holds()) return;
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) {
        mGraphics->PaintAll();
      }
      break;
    case ButtonPress: {
      const XButtonEvent& b = e.xbutton;
      mPointerX = b.x, mPointerY = b.y;
      if (b.button == Button4 || b.button == Button5) {
        mGraphics->OnMouseWheel(b.x, b.y, modifiers(b.state), b.button == Button4 ? 1 : -1);
        break;
      }
      if (b.button != Button1 && b.button != Button3) break;
      // No button was down before this one, yet a press still holds the editor: its release went
      // elsewhere (a host's menu grabbed the pointer).
      if (!(b.state & (Button1Mask | Button3Mask)) && mGraphics->CapturedControl()) mGraphics->CancelPress();
      if (!mGraphics->CapturedControl()) mRealPress = !b.send_event;
      // Under XEmbed the keys come through the embedder, and only while its window is active and
      // the focus is here: a click asks for the focus, so that a value-entry box gets what is typed.
      if (mEmbedder && !(mActive && mFocused)) sendToEmbedder(kRequestFocus);
      const bool dbl = b.button == Button1 && b.time - mLastPressTime < kDoubleClickMs &&
                       std::abs(b.x - mLastPressX) <= kDoubleClickSlop && std::abs(b.y - mLastPressY) <= kDoubleClickSlop;
      if (dbl) {
        mLastPressTime = 0;
        mGraphics->OnMouseDblClick(b.x, b.y, modifiers(b.state, b.button));
      } else {
        mLastPressTime = b.time, mLastPressX = b.x, mLastPressY = b.y;
        mGraphics->OnMouseDown(b.x, b.y, modifiers(b.state, b.button));
      }
      break;
    }
    case ButtonRelease:
      if (e.xbutton.button == Button1 || e.xbutton.button == Button3)
        mGraphics->OnMouseUp(e.xbutton.x, e.xbutton.y, modifiers(e.xbutton.state, e.xbutton.button));
      break;
    case MotionNotify: {
      const XMotionEvent& m = e.xmotion;
      mPointerX = m.x, mPointerY = m.y;
      if (m.state & (Button1Mask | Button3Mask))
        mGraphics->OnMouseDrag(m.x, m.y, modifiers(m.state));
      else
        mGraphics->OnMouseOver(m.x, m.y, modifiers(m.state));
      break;
    }
    case LeaveNotify: mGraphics->OnMouseOut(); break;
    case KeyPress: {
      const KeySym sym = XLookupKeysym(&e.xkey, 0);
      // Keypad digits and point depend on Num Lock; they read as the main keys.
      const KeySym pad = XLookupKeysym(&e.xkey, (e.xkey.state & Mod2Mask) ? 1 : 0);
      int key = 0;
      if (sym == XK_Escape) key = 27;
      else if (sym == XK_Return || sym == XK_KP_Enter) key = 13;
      else if (sym == XK_BackSpace) key = 8;
      else if (sym == XK_KP_Subtract) key = '-';
      else if (pad >= XK_KP_0 && pad <= XK_KP_9) key = '0' + static_cast<int>(pad - XK_KP_0);
      else if (pad == XK_KP_Decimal) key = '.';
      else if (sym < 0x80) key = static_cast<int>(sym);
      if (key) mGraphics->OnKeyDown(mPointerX, mPointerY, key);
      break;
    }
    default: break;
  }
}

void x11_editor_window::xembedMessage(long message, long data1) {
  switch (message) {
    case kEmbeddedNotify:
      // The embedder is the window this one lives in: a message to any other window id (one
      // already gone) would be an X error, which ends a host's process.
      mEmbedder = (data1 == 0 || static_cast<unsigned long>(data1) == mParent) ? mParent : 0;
      break;
    case kWindowActivate: mActive = true; break;
    case kWindowDeactivate: mActive = false; break;
    case kFocusIn: mFocused = true; break;
    case kFocusOut: mFocused = false; break;
    default: break;  // modality, accelerators and the rest: nothing to do for this editor
  }
}

void x11_editor_window::sendToEmbedder(long message) {
  if (!mDisplay || !mEmbedder) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = mEmbedder;
  e.xclient.message_type = mXEmbedAtom;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = message;
  XSendEvent(display(mDisplay), mEmbedder, False, NoEventMask, &e);
  XSync(display(mDisplay), False);
}

// Whatever a handled event calls may close the window (a host closes the editor inside a call
// the editor makes to it): each loop asks again whether it is open before it reads the connection.
void x11_editor_window::ProcessEvents() {
  if (!mDisplay) return;
  Display* d = display(mDisplay);
  IGraphics::turn t(mGraphics);
  if (Holds()) takeHold();
  // The round trips in present() and endLostPress() can queue events without the socket showing
  // them to the host's run loop, so the queue is emptied again afterwards.
  do {
    while (mDisplay && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      dispatch(&e);
    }
    if (!mDisplay) break;
    endLostPress();
    showIdle();
    present();
  } while (mDisplay && XQLength(d) > 0);
}

void x11_editor_window::Paint() {
  if (!mDisplay) return;
  if (Holds()) {
    takeHold();
    mGraphics->OnTimer();
  }
  // Events first: a DestroyNotify waiting there means nothing may be drawn.
  ProcessEvents();
}

// A menu or box is open: serve this window's events (and redraws) until it is answered, as
// a modal loop does.
void x11_editor_window::runModal() {
  Display* d = display(mDisplay);
  auto open = [this] { return mGraphics->OpenModal() && !mGraphics->OpenModal()->Answered(); };
  // A window that no longer holds the editor takes no input: its box is cancelled.
  while (mDisplay && open() && Holds()) {
    present();
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, 1000 / std::max(mGraphics->FPS(), 1)) < 0) break;
      if (!(p.revents & POLLIN)) {
        mGraphics->OnTimer();
        continue;
      }
      if (p.revents & (POLLERR | POLLHUP)) break;
    }
    while (mDisplay && open() && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      dispatch(&e);
    }
  }
  present();
}
