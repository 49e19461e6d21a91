#pragma once
// Helpers for tests of GTK windows under a display: running the loop until something holds,
// synthetic input events, and reading a widget's pixels back from the X server.
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace gtk_test {

inline bool HaveDisplay() {
  // The accessibility bridge talks to a session bus the test machines lack, and keeps what it
  // allocated for the process's life.
  setenv("NO_AT_BRIDGE", "1", 0);
  const char* name = std::getenv("DISPLAY");
  return name && *name && gtk_init_check(nullptr, nullptr);
}

// Runs GTK's loop until done() holds; false when it still does not after ten seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Handles what is pending now, the server's replies included.
inline void Settle() {
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  gdk_display_sync(gdk_display_get_default());
}

inline GdkEvent* NewEvent(GdkEventType type, GtkWidget* widget) {
  GdkEvent* e = gdk_event_new(type);
  GdkWindow* window = gtk_widget_get_window(widget);
  switch (type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: e->key.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_MOTION_NOTIFY: e->motion.window = GDK_WINDOW(g_object_ref(window)); break;
    case GDK_SCROLL: e->scroll.window = GDK_WINDOW(g_object_ref(window)); break;
    default: e->button.window = GDK_WINDOW(g_object_ref(window)); break;
  }
  e->any.send_event = TRUE;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(e, type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE ? gdk_seat_get_keyboard(seat)
                                                                           : gdk_seat_get_pointer(seat));
  return e;
}

// A button event at x, y of the widget; time in milliseconds, as the server stamps it.
inline void SendButton(GtkWidget* widget, GdkEventType type, int x, int y, guint32 time, guint button = 1) {
  GdkEvent* e = NewEvent(type, widget);
  e->button.x = x, e->button.y = y;
  e->button.button = button;
  e->button.time = time;
  e->button.state = type == GDK_BUTTON_RELEASE ? (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK) : 0;
  gtk_widget_event(widget, e);
  gdk_event_free(e);
}

inline void SendMotion(GtkWidget* widget, int x, int y, unsigned state) {
  GdkEvent* e = NewEvent(GDK_MOTION_NOTIFY, widget);
  e->motion.x = x, e->motion.y = y;
  e->motion.state = static_cast<GdkModifierType>(state);
  gtk_widget_event(widget, e);
  gdk_event_free(e);
}

inline void SendScroll(GtkWidget* widget, int x, int y, GdkScrollDirection direction) {
  GdkEvent* e = NewEvent(GDK_SCROLL, widget);
  e->scroll.x = x, e->scroll.y = y;
  e->scroll.direction = direction;
  gtk_widget_event(widget, e);
  gdk_event_free(e);
}

inline gboolean SendKey(GtkWidget* widget, guint keyval) {
  GdkEvent* e = NewEvent(GDK_KEY_PRESS, widget);
  e->key.keyval = keyval;
  gboolean handled = gtk_widget_event(widget, e);
  gdk_event_free(e);
  return handled;
}

// The widget's pixels as the server shows them; null when they cannot be read.
inline GdkPixbuf* Grab(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return nullptr;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  // A widget with a window of its own is read from its origin; others lie at their
  // allocation in their parent's window.
  if (gtk_widget_get_has_window(widget)) a.x = a.y = 0;
  return gdk_pixbuf_get_from_window(window, a.x, a.y, a.width, a.height);
}

inline bool SavePNG(GdkPixbuf* pixbuf, const std::string& path) {
  return pixbuf && gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
}

// 0xRRGGBB of a pixel of the grab.
inline unsigned PixelAt(GdkPixbuf* p, int x, int y) {
  const guchar* row = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
  const guchar* px = row + x * gdk_pixbuf_get_n_channels(p);
  return (unsigned(px[0]) << 16) | (unsigned(px[1]) << 8) | px[2];
}

}  // namespace gtk_test
