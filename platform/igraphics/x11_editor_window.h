#pragma once
// The editor's window inside a host's X11 window: a child window of the editor's size that
// shows the editor's surface. Events come through the host's run loop.

class IGraphics;

class x11_editor_window {
 public:
  explicit x11_editor_window(IGraphics* graphics) : mGraphics(graphics) {}
  ~x11_editor_window() { Close(); }
  x11_editor_window(const x11_editor_window&) = delete;
  x11_editor_window& operator=(const x11_editor_window&) = delete;

  // Opens the child window of parent; false when no display or parent is usable.
  bool Open(unsigned long parent);
  void Close();
  bool IsOpen() const { return mDisplay != nullptr; }
  unsigned long Window() const { return mWindow; }
  // The connection's file descriptor, for the host's run loop; -1 when closed.
  int ConnectionFd() const;
  // Handles what the X server sent; redraws when asked.
  void ProcessEvents();
  // The timer tick: redraw.
  void Paint();

 private:
  IGraphics* mGraphics;
  void* mDisplay = nullptr;  // Display*
  unsigned long mWindow = 0;
};
