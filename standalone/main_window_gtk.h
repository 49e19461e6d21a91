#pragma once
// The main window's GTK parts, for the program's tests.
struct _GtkWidget;
class gtk_editor_area;

namespace main_window_commands {
constexpr int kAbout = 40005;
constexpr int kPreferences = 40006;
constexpr int kQuit = 40007;
}  // namespace main_window_commands

// The main window while it exists; null otherwise.
_GtkWidget* MainWindowWidget();
// The menu item of a command (About, Preferences..., Quit); null without a window.
_GtkWidget* MainWindowMenuItem(int command);
// The menu bar's notice that no audio stream runs (shown only then); null without a window.
_GtkWidget* MainWindowNoAudioNotice();
// The editor's area inside the main window; null when the editor did not open.
gtk_editor_area* MainWindowEditor();
// Places the window so that its 1250 x 550 client area lies centred on the primary screen,
// as if the frame were not there.
void CentreMainWindow(_GtkWidget* window);
