#pragma once
// The preferences dialog in GTK: the lists and buttons of the dialog's model, laid out as the
// dialog's resource places them. Main thread only.
#include "app_settings.h"
#include "preferences_backend.h"

struct _GtkWidget;
struct _GtkWindow;

// Runs the dialog modally over parent; returns 1 after OK, 2 after Cancel, the close box,
// Escape or a request to end the program.
int RunPreferencesDialog(_GtkWindow* parent, preferences_backend& devices, AppSettings& current, AppSettings& saved);
// The dialog while it runs; null otherwise.
_GtkWidget* OpenPreferencesDialog();
// The dialog's widget for a control id while it runs (a combo box or a button); null otherwise.
_GtkWidget* PreferencesControl(int id);
