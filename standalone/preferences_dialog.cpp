// The GTK face of the preferences dialog. The model holds the truth: each user step goes to
// the dialog's behaviour, then the widgets are brought in line with the model again. The
// widgets' own echo of those programmatic changes is ignored.
#include "preferences_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "preferences_logic.h"

using namespace preferences_ids;

namespace {

// Dialog units to pixels.
int px(int x) { return x * 3 / 2; }
int py(int y) { return y * 7 / 4; }

// Pixels of a list's button beside its text: the arrow and the paddings round it.
constexpr int kArrowRoom = 40;
// Names longer than this may not show whole in their list; the list's tooltip shows them.
constexpr size_t kNamesShownWhole = 12;

struct mirrored_list {
  GtkWidget* combo = nullptr;
  std::vector<std::string> shown;
  int active = -1;
};

struct dialog_view {
  explicit dialog_view(preferences_dialog& logic) : logic(logic) {}
  preferences_dialog& logic;
  GtkWidget* dialog = nullptr;
  GtkWidget* fixed = nullptr;
  std::map<int, mirrored_list> lists;
  std::map<int, GtkWidget*> buttons;
  bool syncing = false;
};

dialog_view* open_view = nullptr;

void place(dialog_view& v, GtkWidget* w, int x, int y, int width, int height) {
  gtk_widget_set_size_request(w, px(width), height > 0 ? py(height) : -1);
  gtk_fixed_put(GTK_FIXED(v.fixed), w, px(x), py(y));
}

void add_group(dialog_view& v, const char* text, int x, int y, int width, int height) {
  GtkWidget* frame = gtk_frame_new(text);
  place(v, frame, x, y, width, height);
}

void add_label(dialog_view& v, const char* text, int x, int y) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_fixed_put(GTK_FIXED(v.fixed), label, px(x), py(y));
}

// Brings the widgets in line with the model, touching only what differs.
void sync(dialog_view& v) {
  v.syncing = true;
  for (auto& [id, shown] : v.lists) {
    const combo_list& model = v.logic.lists.List(id);
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(shown.combo);
    if (shown.shown != model.Entries()) {
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& text : model.Entries()) gtk_combo_box_text_append_text(combo, text.c_str());
      shown.shown = model.Entries();
      shown.active = -2;
    }
    if (shown.active != model.Selected()) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), model.Selected());
      shown.active = model.Selected();
      // The whole of a name the list shows shortened.
      const std::string chosen = model.Selected() >= 0 ? model.SelectedText() : std::string();
      gtk_widget_set_tooltip_text(shown.combo, chosen.size() > kNamesShownWhole ? chosen.c_str() : nullptr);
    }
  }
  gtk_widget_set_sensitive(v.buttons[kDriverSettingsButton], v.logic.lists.DriverSettingsEnabled());
  v.syncing = false;
}

void finish_if_ended(dialog_view& v) {
  if (v.logic.result) gtk_dialog_response(GTK_DIALOG(v.dialog), v.logic.result);
}

void on_list_changed(GtkComboBox* combo, gpointer data) {
  auto& v = *static_cast<dialog_view*>(data);
  if (v.syncing) return;
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(combo), "control-id"));
  const int chosen = gtk_combo_box_get_active(combo);
  v.logic.lists.List(id).Select(chosen);
  v.lists[id].active = chosen;
  PreferencesDialogProc(v.logic, preferences_message::selection_change, id);
  sync(v);
}

void on_button(GtkButton* button, gpointer data) {
  auto& v = *static_cast<dialog_view*>(data);
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control-id"));
  PreferencesDialogProc(v.logic, preferences_message::command, id);
  sync(v);
  finish_if_ended(v);
}

// A list keeps its width whatever names it holds (GTK would widen it to its longest): its text
// gets the width less the arrow's room, and a longer name ends in an ellipsis.
void keep_width(GtkWidget* combo, int width) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  for (GList* cell = cells; cell; cell = cell->next) {
    g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    gtk_cell_renderer_set_fixed_size(GTK_CELL_RENDERER(cell->data), std::max(px(width) - kArrowRoom, 8), -1);
  }
  g_list_free(cells);
}

void add_list(dialog_view& v, int id, int x, int y, int width) {
  GtkWidget* combo = gtk_combo_box_text_new();
  g_object_set_data(G_OBJECT(combo), "control-id", GINT_TO_POINTER(id));
  keep_width(combo, width);
  place(v, combo, x, y, width, 0);
  g_signal_connect(combo, "changed", G_CALLBACK(on_list_changed), &v);
  v.lists[id].combo = combo;
}

GtkWidget* add_button(dialog_view& v, int id, const char* text, int x, int y, int width, int height) {
  GtkWidget* button = gtk_button_new_with_label(text);
  g_object_set_data(G_OBJECT(button), "control-id", GINT_TO_POINTER(id));
  place(v, button, x, y, width, height);
  g_signal_connect(button, "clicked", G_CALLBACK(on_button), &v);
  v.buttons[id] = button;
  return button;
}

// The controls at the resource's places; group boxes first so that they lie under the rest.
void build(dialog_view& v, GtkWindow* parent) {
  v.dialog = gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(v.dialog);
  gtk_window_set_title(window, "ZORBIL TANQ Varnix Preferences");
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_destroy_with_parent(window, TRUE);
  if (parent) gtk_window_set_transient_for(window, parent);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  v.fixed = gtk_fixed_new();
  // Wider than the resource's 223 units: GTK's default font needs the room for the captions
  // side by side ("Output (L)" and "Output (R)", "Output Channel" inside its group).
  gtk_widget_set_size_request(v.fixed, px(252), py(290));
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(v.dialog))), v.fixed);

  add_group(v, "Audio Device Settings", 7, 10, 238, 150);
  add_group(v, "MIDI Device Settings", 7, 170, 238, 85);

  GtkWidget* ok = add_button(v, kOK, "OK", 138, 265, 50, 14);
  add_button(v, kApply, "Apply", 82, 265, 50, 14);
  add_button(v, kCancel, "Cancel", 194, 265, 50, 14);
  add_list(v, kDriverList, 22, 35, 208);
  add_label(v, "Driver Type", 22, 25);
  add_list(v, kOutputDeviceList, 22, 65, 208);
  add_label(v, "Output Device", 22, 55);
  add_list(v, kSampleRateList, 22, 95, 80);
  add_label(v, "Sampling Rate", 22, 85);
  add_button(v, kDriverSettingsButton, "ASIO Config Dialog ...", 22, 130, 208, 14);
  add_list(v, kLeftChannelList, 117, 95, 50);
  add_label(v, "Output (L)", 117, 85);
  add_list(v, kRightChannelList, 180, 95, 50);
  add_label(v, "Output (R)", 180, 85);
  add_list(v, kMidiOutputList, 22, 228, 120);
  add_label(v, "Output Device", 22, 218);
  add_list(v, kMidiInputList, 22, 198, 120);
  add_label(v, "Input Device", 22, 188);
  add_label(v, "Input Channel", 152, 188);
  add_list(v, kMidiInputChannelList, 152, 198, 78);
  add_label(v, "Output Channel", 152, 218);
  add_list(v, kMidiOutputChannelList, 152, 228, 78);

  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(window, ok);
}

}  // namespace

int RunPreferencesDialog(GtkWindow* parent, preferences_backend& devices, AppSettings& current, AppSettings& saved) {
  if (open_view) return 2;  // one at a time
  preferences_dialog logic(devices, current, saved);
  dialog_view view(logic);
  build(view, parent);
  open_view = &view;
  PreferencesDialogProc(logic, preferences_message::create, 0);
  sync(view);
  gtk_widget_show_all(view.dialog);
  gtk_widget_grab_focus(view.buttons[kOK]);
  // Held, so that the widget stays valid even when its owner goes while it runs.
  g_object_ref(view.dialog);
  gtk_dialog_run(GTK_DIALOG(view.dialog));
  // The close box, Escape, or the program ending while the dialog is open.
  if (!logic.result) PreferencesDialogProc(logic, preferences_message::command, kCancel);
  open_view = nullptr;
  gtk_widget_destroy(view.dialog);
  g_object_unref(view.dialog);
  return logic.result;
}

GtkWidget* OpenPreferencesDialog() { return open_view ? open_view->dialog : nullptr; }

GtkWidget* PreferencesControl(int id) {
  if (!open_view) return nullptr;
  if (auto it = open_view->lists.find(id); it != open_view->lists.end()) return it->second.combo;
  if (auto it = open_view->buttons.find(id); it != open_view->buttons.end()) return it->second;
  return nullptr;
}
