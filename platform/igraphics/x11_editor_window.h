#pragma once
// The editor's window inside a host's X11 window: a child window of the editor's size that
// shows the editor's surface and hands mouse and key events to the editor. Events and the
// redraw timer come through the host's run loop; menus and boxes run a nested event loop.
// It is an XEmbed client: it carries _XEMBED_INFO from its creation and follows the embedder's
// messages, and it maps itself, so hosts that do not speak XEmbed show it too.
// Several windows may show one editor: the newest holds it (see IGraphics::AddWindow); the
// others show their bare background, so that none looks live, and take no input until the editor
// comes back to them.
// It has its own display connection, and no X error on it reaches the host's error handler. A
// host may destroy its window before it closes the editor: the window learns that from the
// DestroyNotify (or checks before it destroys) and asks nothing more of the gone window.

#include "IGraphicsStructs.h"

class IGraphics;

class x11_editor_window {
 public:
  explicit x11_editor_window(IGraphics* graphics) : mGraphics(graphics) {}
  ~x11_editor_window() { Close(); }
  x11_editor_window(const x11_editor_window&) = delete;
  x11_editor_window& operator=(const x11_editor_window&) = delete;

  // Opens the child window of parent and paints the whole editor; false, with nothing made and
  // the editor's holder unchanged, when no display or parent is usable (gone, no window, a pixel
  // layout the surface cannot show).
  bool Open(unsigned long parent);
  // A press in progress gets its release before the window goes.
  void Close();
  bool IsOpen() const { return mDisplay != nullptr; }
  // Open, and the window the editor takes input from and draws to.
  bool Holds() const;
  unsigned long Window() const { return mWindow; }
  // The connection's file descriptor, for the host's run loop; -1 when closed.
  int ConnectionFd() const;
  // Handles what the X server sent.
  void ProcessEvents();
  // The timer tick: redraws dirty controls and shows what changed.
  void Paint();

  // What the XEmbed embedder told the window; all false or 0 in a host without XEmbed.
  unsigned long Embedder() const { return mEmbedder; }
  bool HasEmbedderFocus() const { return mFocused; }
  bool IsWindowActive() const { return mActive; }

  // X errors that the editor windows' connections dropped, all together: a request made on a
  // window already destroyed (only a host racing the close makes one), or a parent refused at Open.
  static int DroppedErrors();

 private:
  void dispatch(void* event);  // XEvent*
  // The window leaves the editor: the holder's press and box end with it.
  void letGo();
  void takeHold();
  // The server destroyed the window (the host destroyed its own first).
  void windowGone();
  void present();
  // A window that no longer holds the editor shows its bare background.
  void showIdle();
  // Cancels a press whose button came up while its release went elsewhere.
  void endLostPress();
  void putImage(IRECT r);
  void runModal();
  void xembedMessage(long message, long data1);
  void sendToEmbedder(long message);

  IGraphics* mGraphics;
  void* mDisplay = nullptr;  // Display*
  unsigned long mWindow = 0;
  void* mGC = nullptr;     // GC
  void* mImage = nullptr;  // XImage* over the surface's pixels
  unsigned long mLastPressTime = 0;
  int mLastPressX = -100, mLastPressY = -100;
  int mPointerX = 0, mPointerY = 0;
  unsigned long mXEmbedAtom = 0;
  unsigned long mParent = 0;
  unsigned long mEmbedder = 0;
  bool mFocused = false, mActive = false;
  unsigned mHeldAt = 0;  // the editor's holder changes when this window last took it
  bool mShowsEditor = false;  // the window shows the editor's picture, not its background
  // The captured press came from the X server's own pointer, whose buttons can be asked about (a
  // synthetic event's cannot).
  bool mRealPress = false;
};
