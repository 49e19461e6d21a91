// GTK front end of the editor: the surface shown through cairo, GDK events mapped to the
// editor's as the Xlib front end maps X events.
#include "gtk_editor_area.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

#include "IGraphics.h"
#include "rgba_surface.h"

namespace {
// Two presses of button 1 count as a double click when the second comes less than 400 ms after the
// first and no more than 4 pixels from it on each axis.
constexpr unsigned kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

// GDK's state mask holds buttons and modifiers as they were before the event, so a press of button
// 1 does not yet show GDK_BUTTON1_MASK; the button argument adds the pressed or released button
// itself. Button 1 becomes L, button 3 becomes R, and MOD1 becomes A.
IMouseMod modifiers(unsigned state, unsigned button = 0) {
  return IMouseMod(button == 1 || (state & GDK_BUTTON1_MASK), button == 3 || (state & GDK_BUTTON3_MASK),
                   (state & GDK_SHIFT_MASK) != 0, (state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0);
}

// Turns a GDK key into the editor's key code. Escape, Enter and Backspace give 27, 13 and 8, the
// codes modal_overlay::Key acts on. Keypad digits, minus and decimal give their ASCII characters,
// so KP_7 gives '7'. Any other key gives its character when that is printable ASCII (0x20 to 0x7F)
// and 0 otherwise, which OnKey hands back to GTK.
int editor_key(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_KP_Subtract: return '-';
    case GDK_KEY_KP_Decimal: return '.';
    default: break;
  }
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return '0' + static_cast<int>(keyval - GDK_KEY_KP_0);
  const guint32 ch = gdk_keyval_to_unicode(keyval);
  return (ch >= 0x20 && ch < 0x80) ? static_cast<int>(ch) : 0;
}

gtk_editor_area* self(gpointer data) { return static_cast<gtk_editor_area*>(data); }

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  self(data)->OnDraw(cr);
  // Returning TRUE stops other handlers of the draw signal.
  return TRUE;
}
gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer data) { return self(data)->OnButton(e); }
gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) { return self(data)->OnMotion(e); }
gboolean on_leave(GtkWidget*, GdkEventCrossing*, gpointer data) { return self(data)->OnLeave(); }
gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer data) { return self(data)->OnScroll(e); }
gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer data) { return self(data)->OnKey(e); }
void on_destroy(GtkWidget*, gpointer data) { self(data)->OnDestroyed(); }
gboolean on_timer(gpointer data) {
  self(data)->Paint();
  // G_SOURCE_CONTINUE keeps the timer running; only OnDestroyed removes it.
  return G_SOURCE_CONTINUE;
}
}  // namespace

bool gtk_editor_area::Open(GtkWidget* parent) {
  // A second call while the area is open does nothing and reports success.
  if (mWidget) return true;
  if (!mGraphics || !parent || !GTK_IS_CONTAINER(parent)) return false;
  const rgba_surface& s = mGraphics->Surface();
  // RGB24 reads 0x00RRGGBB words in native order: the surface's 0xAARRGGBB pixels as they are.
  if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, s.Width()) != s.Width() * 4) return false;
  // cairo wraps the editor's pixels without copying them, so what the editor draws there is what
  // the area shows.
  mImage = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(s.Pixels())),
                                               CAIRO_FORMAT_RGB24, s.Width(), s.Height(), s.Width() * 4);
  GtkWidget* area = gtk_drawing_area_new();
  mWidget = area;
  gtk_widget_set_size_request(area, mGraphics->Width(), mGraphics->Height());
  // Focus is needed for key events; OnButton takes it on each press.
  gtk_widget_set_can_focus(area, TRUE);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(area, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(area, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(area, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(on_leave), this);
  g_signal_connect(area, "scroll-event", G_CALLBACK(on_scroll), this);
  g_signal_connect(area, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(area, "destroy", G_CALLBACK(on_destroy), this);
  gtk_container_add(GTK_CONTAINER(parent), area);
  // From here on, a menu or box the editor opens runs runModal. That call returns once the menu or
  // box is answered or the area is gone.
  mGraphics->SetModalLoop([this] { runModal(); });
  mGraphics->PaintAll();
  // One tick per frame: at 30 FPS the period is 33 ms. An FPS of 0 or below is raised to 1, giving
  // one tick a second.
  mTimer = g_timeout_add(static_cast<guint>(1000 / std::max(mGraphics->FPS(), 1)), on_timer, this);
  // Queues whatever region the editor reports as invalid after the full paint, so the first draw
  // shows it.
  present();
  return true;
}

void gtk_editor_area::Close() {
  if (mWidget) gtk_widget_destroy(mWidget);  // OnDestroyed does the rest
}

// Reached through the widget's destroy signal, whether that comes from Close or from the window
// going. The null check makes a second call do nothing. mWidget is cleared first so that present,
// Paint and runModal's loop stop using the widget.
void gtk_editor_area::OnDestroyed() {
  if (!mWidget) return;
  mWidget = nullptr;
  if (mTimer) g_source_remove(mTimer);
  mTimer = 0;
  mGraphics->OnWindowClose();
  mGraphics->SetModalLoop(nullptr);
  // Destroying the cairo surface leaves the editor's pixels in place, since cairo only borrowed
  // them.
  if (mImage) cairo_surface_destroy(mImage);
  mImage = nullptr;
}

void gtk_editor_area::present() {
  if (!mWidget) return;
  // Takes the editor's dirty region and clips it to the editor; for example, (-5,10,30,40) in a
  // 200x100 editor becomes (0,10,30,40). Only that area is queued for redraw, and an empty result
  // queues nothing.
  IRECT r = mGraphics->TakeInvalidRegion().Intersect(IRECT(0, 0, mGraphics->Width(), mGraphics->Height()));
  if (r.W() > 0 && r.H() > 0) gtk_widget_queue_draw_area(mWidget, r.L, r.T, r.W(), r.H());
}

void gtk_editor_area::OnDraw(void* cairo) {
  if (!mImage) return;
  auto* cr = static_cast<cairo_t*>(cairo);
  cairo_surface_mark_dirty(mImage);  // the editor drew into the pixels since the last frame
  // SOURCE replaces the widget's pixels rather than blending them, and RGB24 ignores the top byte,
  // so the surface's alpha has no effect on screen.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, mImage, 0, 0);
  cairo_paint(cr);
  ++mFramesShown;
}

bool gtk_editor_area::OnButton(void* event) {
  const GdkEventButton& b = *static_cast<GdkEventButton*>(event);
  const int x = static_cast<int>(b.x), y = static_cast<int>(b.y);
  // The position is kept for OnKey, because GDK key events carry none.
  mPointerX = x, mPointerY = y;
  // Buttons other than left and right go back to GTK unhandled.
  if (b.button != 1 && b.button != 3) return false;
  if (b.type == GDK_BUTTON_RELEASE) {
    mGraphics->OnMouseUp(x, y, modifiers(b.state, b.button));
  } else if (b.type == GDK_BUTTON_PRESS) {
    // Taking focus on a press lets later key events reach OnKey.
    gtk_widget_grab_focus(mWidget);
    // GDK's own double-click events are left aside: the second press itself is the double click.
    const bool dbl = b.button == 1 && b.time - mLastPressTime < kDoubleClickMs &&
                     std::abs(x - mLastPressX) <= kDoubleClickSlop && std::abs(y - mLastPressY) <= kDoubleClickSlop;
    if (dbl) {
      // After a double click the last press time is reset to 0, so the next press is measured from
      // time 0 instead of from the double click.
      mLastPressTime = 0;
      mGraphics->OnMouseDblClick(x, y, modifiers(b.state, b.button));
    } else {
      mLastPressTime = b.time, mLastPressX = x, mLastPressY = y;
      mGraphics->OnMouseDown(x, y, modifiers(b.state, b.button));
    }
  }
  present();
  return true;
}

bool gtk_editor_area::OnMotion(void* event) {
  const GdkEventMotion& m = *static_cast<GdkEventMotion*>(event);
  const int x = static_cast<int>(m.x), y = static_cast<int>(m.y);
  mPointerX = x, mPointerY = y;
  // Motion with either button held is a drag; otherwise it is hover.
  if (m.state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK))
    mGraphics->OnMouseDrag(x, y, modifiers(m.state));
  else
    mGraphics->OnMouseOver(x, y, modifiers(m.state));
  present();
  return true;
}

bool gtk_editor_area::OnLeave() {
  mGraphics->OnMouseOut();
  present();
  // Returning false lets other handlers see the leave event too.
  return false;
}

bool gtk_editor_area::OnScroll(void* event) {
  const GdkEventScroll& s = *static_cast<GdkEventScroll*>(event);
  int notches = 0;
  // Up is +1 notch and down is -1. A smooth scroll counts one notch per event, by the sign of
  // delta_y, so a delta_y of -0.3 gives +1. Horizontal scrolling gives 0 and goes back to GTK.
  if (s.direction == GDK_SCROLL_UP) notches = 1;
  else if (s.direction == GDK_SCROLL_DOWN) notches = -1;
  else if (s.direction == GDK_SCROLL_SMOOTH && s.delta_y != 0) notches = s.delta_y < 0 ? 1 : -1;
  if (!notches) return false;
  mGraphics->OnMouseWheel(static_cast<int>(s.x), static_cast<int>(s.y), modifiers(s.state), notches);
  present();
  return true;
}

bool gtk_editor_area::OnKey(void* event) {
  const int key = editor_key(static_cast<GdkEventKey*>(event)->keyval);
  if (!key) return false;
  // The key goes to the last pointer position. The returned flag tells GTK whether the editor used
  // the key, so an unused key propagates onward.
  const bool taken = mGraphics->OnKeyDown(mPointerX, mPointerY, key);
  present();
  return taken;
}

void gtk_editor_area::Paint() {
  if (!mWidget) return;
  // The hook runs before OnTimer, so anything it changes is redrawn in the same tick.
  if (mTickHook) mTickHook();
  mGraphics->OnTimer();
  present();
}

// A menu or box is open: serve GTK's events (and the redraw timer) until it is answered or the
// area goes, as a modal loop does.
void gtk_editor_area::runModal() {
  // The loop ends when the overlay is answered, when none is open, or when the widget is destroyed
  // while waiting.
  auto open = [this] { return mWidget && mGraphics->OpenModal() && !mGraphics->OpenModal()->Answered(); };
  while (open()) {
    present();
    // Blocks until GTK has an event or timer to dispatch; the redraw timer keeps calling Paint
    // while this loop waits.
    gtk_main_iteration_do(TRUE);
  }
  // Shows whatever changed with the answer.
  present();
}
