// The main window: the editor under a small menu, the preferences dialog, and the message
// loop. Without a display the program runs on without a window until it is asked to end.
#include "main_window.h"

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include "app_settings.h"
#include "app_shell.h"
#include "audio_devices.h"
#include "gtk_editor_area.h"
#include "main_window_gtk.h"
#include "preferences_dialog.h"
#include "preferences_logic.h"
#include "shell_backend.h"
#include "varnix.h"

using namespace main_window_commands;

namespace {

constexpr int kClientWidth = 1250;
constexpr int kClientHeight = 550;

bool gtk_ready = false;
GtkWidget* main_window = nullptr;
GtkWidget* client_area = nullptr;
std::map<int, GtkWidget*> menu_items;
// Kept until the loop has ended: a menu the editor opened may still be unwinding when the
// window goes.
std::unique_ptr<gtk_editor_area> editor_area;
bool loop_running = false;
// Shown in the menu bar while no audio stream runs.
GtkWidget* no_audio_item = nullptr;
guint watch_source = 0;

// ---- ending on a signal ----
// SIGTERM, SIGINT and SIGHUP are caught from the first moment of the run: one that comes while
// the instrument loads ends the program in order once start-up is through.
int quit_pipe[2] = {-1, -1};
std::atomic<bool> end_requested{false};

void on_quit_signal(int) {
  // The interrupted code may be about to read errno.
  const int saved_errno = errno;
  end_requested.store(true);
  const char byte = 1;
  ssize_t written = write(quit_pipe[1], &byte, 1);
  (void)written;
  errno = saved_errno;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A signal the caller ignored (nohup, a shell's background job) stays ignored.
bool inherited_ignore[3] = {false, false, false};

// Without a window: waits for a signal, watching the audio stream meanwhile.
void wait_for_quit_signal() {
  while (!end_requested.load() && quit_pipe[0] >= 0) {
    struct pollfd wait = {quit_pipe[0], POLLIN, 0};
    if (poll(&wait, 1, 500) == 0) WatchAudioStream();
  }
}

// ---- the window's handlers ----
bool editor_modal_open() {
  IGraphics* gui = editor_area ? editor_area->Graphics() : nullptr;
  return gui && gui->OpenModal() && !gui->OpenModal()->Answered();
}

// Now and then, and after the preferences: tells of a stream that stopped by itself, and shows
// whether one runs.
gboolean watch_audio(gpointer) {
  const bool running = WatchAudioStream();
  if (no_audio_item) gtk_widget_set_visible(no_audio_item, !running);
  return G_SOURCE_CONTINUE;
}

void run_preferences() {
  if (!current_settings || !saved_settings) return;
  shell_backend devices;
  const int result = RunPreferencesDialog(GTK_WINDOW(main_window), devices, *current_settings, *saved_settings);
  PreferencesDialogEnded(devices, result);
  watch_audio(nullptr);
}

void on_command(GtkMenuItem*, gpointer data) {
  switch (GPOINTER_TO_INT(data)) {
    case kAbout:
      if (plug) plug->HostRequestingAboutBox();
      break;
    case kPreferences: run_preferences(); break;
    case kQuit:
      if (main_window) gtk_widget_destroy(main_window);
      break;
    default: break;
  }
}

// Escape closes the editor's overlays; while a menu or box of the editor is open, the key is
// the editor's to answer it.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape || editor_modal_open()) return FALSE;
  if (plug) plug->CloseOverlays();
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer) {
  main_window = nullptr;
  no_audio_item = nullptr;
  if (watch_source) g_source_remove(watch_source);
  watch_source = 0;
  client_area = nullptr;
  menu_items.clear();
  if (loop_running) gtk_main_quit();
}

gboolean destroy_later(gpointer) {
  if (main_window) gtk_widget_destroy(main_window);
  return G_SOURCE_REMOVE;
}

// SIGTERM, SIGINT or SIGHUP: end as Quit does, once an open dialog or editor menu has been
// dismissed.
gboolean on_end_signal(gpointer) {
  if (GtkWidget* dialog = OpenPreferencesDialog()) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  if (editor_modal_open()) editor_area->Graphics()->OnKeyDown(0, 0, 27);
  g_idle_add(destroy_later, nullptr);
  return G_SOURCE_CONTINUE;
}

GtkWidget* add_menu(GtkWidget* bar, const char* title) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(title);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  return menu;
}

void add_item(GtkWidget* menu, const char* text, int command) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(text);
  g_signal_connect(item, "activate", G_CALLBACK(on_command), GINT_TO_POINTER(command));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  menu_items[command] = item;
}

}  // namespace

void CentreMainWindow(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle screen = {0, 0, 0, 0};
  if (monitor) gdk_monitor_get_geometry(monitor, &screen);
  // The client area is the editor's size; the menu bar belongs to the frame here.
  if (client_area) gtk_widget_set_size_request(client_area, kClientWidth, kClientHeight);
  gtk_window_move(GTK_WINDOW(window), screen.x + screen.width / 2 - kClientWidth / 2,
                  screen.y + screen.height / 2 - kClientHeight / 2);
}

bool CreateMainWindow() {
  if (main_window) return true;
  if (!gtk_ready) gtk_ready = gtk_init_check(nullptr, nullptr);
  if (!gtk_ready) return false;

  main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(main_window);
  gtk_window_set_title(window, "ZORBIL TANQ Varnix");
  gtk_window_set_resizable(window, FALSE);
  g_signal_connect(main_window, "destroy", G_CALLBACK(on_destroy), nullptr);
  g_signal_connect(main_window, "key-press-event", G_CALLBACK(on_key), nullptr);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(main_window), column);
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = add_menu(bar, "_File");
  add_item(file, "Preferences...", kPreferences);
  add_item(file, "_Quit", kQuit);
  GtkWidget* help = add_menu(bar, "_Help");
  add_item(help, "_About", kAbout);
  no_audio_item = gtk_menu_item_new_with_label("No audio stream: see File > Preferences...");
  gtk_widget_set_sensitive(no_audio_item, FALSE);
  gtk_widget_set_no_show_all(no_audio_item, TRUE);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), no_audio_item);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  client_area = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(column), client_area, FALSE, FALSE, 0);

  IGraphics* gui = plug ? plug->GetGUI() : nullptr;
  editor_area = std::make_unique<gtk_editor_area>(gui);
  if (!gui || !editor_area->Open(client_area)) {
    editor_area.reset();
    std::printf("couldn't attach gui\n");
    std::fflush(stdout);
  }

  CentreMainWindow(main_window);
  gtk_widget_show_all(main_window);
  watch_audio(nullptr);
  watch_source = g_timeout_add(500, watch_audio, nullptr);
  if (editor_area) gtk_widget_grab_focus(editor_area->Widget());
  return true;
}

bool MainWindowExists() { return main_window != nullptr; }

void ListenForEndSignals() {
  if (quit_pipe[0] < 0 && pipe2(quit_pipe, O_CLOEXEC | O_NONBLOCK) != 0) quit_pipe[0] = quit_pipe[1] = -1;
  // The reading end blocks; the handler's end never does.
  if (quit_pipe[0] >= 0) fcntl(quit_pipe[0], F_SETFL, 0);
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    struct sigaction inherited = {};
    if (sigaction(kEndSignals[i], nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      inherited_ignore[i] = true;
      continue;
    }
    sigaction(kEndSignals[i], &action, nullptr);
  }
}

bool EndRequested() { return end_requested.load(); }

void RunMessageLoop() {
  if (!main_window) {
    if (!gtk_ready) wait_for_quit_signal();
    editor_area.reset();
    return;
  }
  guint sources[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    if (!inherited_ignore[i]) sources[i] = g_unix_signal_add(kEndSignals[i], on_end_signal, nullptr);
  // One that came before GLib took the signals over.
  if (end_requested.load()) on_end_signal(nullptr);
  loop_running = true;
  gtk_main();
  loop_running = false;
  for (guint source : sources)
    if (source) g_source_remove(source);
  if (!main_window) editor_area.reset();
}

void DestroyMainWindow() {
  if (main_window) gtk_widget_destroy(main_window);
  editor_area.reset();
}

GtkWidget* MainWindowWidget() { return main_window; }

GtkWidget* MainWindowMenuItem(int command) {
  auto it = menu_items.find(command);
  return it != menu_items.end() ? it->second : nullptr;
}

gtk_editor_area* MainWindowEditor() { return editor_area.get(); }

GtkWidget* MainWindowNoAudioNotice() { return no_audio_item; }
