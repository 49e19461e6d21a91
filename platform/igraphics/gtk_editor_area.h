#pragma once
// The editor inside a GTK window: a drawing area of the editor's size that shows the editor's
// surface, hands mouse, wheel and key events to the editor, and redraws dirty controls on a
// timer at the editor's rate. Menus and boxes the editor opens run a nested GTK loop until
// they are answered. Everything runs on the GTK main thread.
#include <functional>

class IGraphics;
struct _GtkWidget;
struct _cairo_surface;

class gtk_editor_area {
 public:
  explicit gtk_editor_area(IGraphics* graphics) : mGraphics(graphics) {}
  ~gtk_editor_area() { Close(); }
  gtk_editor_area(const gtk_editor_area&) = delete;
  gtk_editor_area& operator=(const gtk_editor_area&) = delete;

  // Makes the drawing area inside parent (a GtkContainer) and paints the whole editor; false
  // without an editor or a parent.
  bool Open(_GtkWidget* parent);
  // A press in progress gets its release before the area goes. Destroying the widget by other
  // means (its window closing) closes the area too.
  void Close();
  bool IsOpen() const { return mWidget != nullptr; }
  _GtkWidget* Widget() const { return mWidget; }
  IGraphics* Graphics() const { return mGraphics; }

  // Runs on every timer tick before the editor redraws.
  void SetTickHook(std::function<void()> hook) { mTickHook = std::move(hook); }

  // The timer tick: redraws dirty controls and shows what changed.
  void Paint();
  // How often the area has shown the surface (for tests waiting for the first frame).
  int FramesShown() const { return mFramesShown; }

  // ---- from the widget's signals ----
  void OnDraw(void* cairo);
  bool OnButton(void* event);  // GdkEventButton*
  bool OnMotion(void* event);  // GdkEventMotion*
  bool OnLeave();
  bool OnScroll(void* event);  // GdkEventScroll*
  bool OnKey(void* event);     // GdkEventKey*
  void OnDestroyed();

 private:
  void present();
  void runModal();

  IGraphics* mGraphics;
  _GtkWidget* mWidget = nullptr;
  _cairo_surface* mImage = nullptr;  // over the surface's pixels
  unsigned mTimer = 0;
  int mFramesShown = 0;
  unsigned mLastPressTime = 0;
  int mLastPressX = -100, mLastPressY = -100;
  int mPointerX = 0, mPointerY = 0;
  std::function<void()> mTickHook;
};
