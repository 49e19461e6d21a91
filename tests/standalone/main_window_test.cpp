// The standalone program's main window and preferences dialog under a display (Xvfb): a real
// plug-in object's editor shown under the menu, centred on the screen; Escape, About,
// Preferences... and Quit; the end of the loop on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilHelpControlVarnix.h"
#include "app_settings.h"
#include "app_shell.h"
#include "fake_preferences_backend.h"
#include "audio_devices.h"
#include "gtk_editor_area.h"
#include "gtk_test_util.h"
#include "main_window.h"
#include "main_window_gtk.h"
#include "plugin/plugin_fixture.h"
#include "preferences_dialog.h"
#include "preferences_model.h"
#include "rgba_surface.h"

#ifndef VARNIX_BUILD_DIR
// Without a build directory from the build, the screenshots go under the working directory.
#define VARNIX_BUILD_DIR "."
#endif

namespace {

using namespace main_window_commands;

// Gives the path for one saved screenshot in a "standalone-ui" folder under the build directory.
// It creates that folder and its parents first, so the PNG write has a folder to go into. A folder
// that already exists is left as it is.
std::string Picture(const char* name) {
  const std::filesystem::path folder = std::filesystem::path(VARNIX_BUILD_DIR) / "standalone-ui";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// The label comes back as set, mnemonic underscore included, which is why the expectations below
// read "_Quit" and "_About".
std::string Label(GtkWidget* item) { return gtk_menu_item_get_label(GTK_MENU_ITEM(item)); }

// Each test gets a plug-in object with preset 0 restored and two fresh settings records placed in
// the globals that the window and dialog read. The GUI's connection check and process launch are
// replaced, so nothing leaves the process.
class MainWindowTest : public PluginTest {
 protected:
  void SetUp() override {
    // The skip comes before PluginTest::SetUp, so nothing is built without a display. plug stays
    // null, and TearDown then returns at once.
    if (!gtk_test::HaveDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
    PluginTest::SetUp();
    GiveConsent(InstallInstrument(3, 2000));
    // The fixture owns both records and deletes them in TearDown, after the window and the plug-in
    // object are gone.
    current_settings = new AppSettings;
    saved_settings = new AppSettings;
    path = root + "settings.ini";
    // settings_path points into the fixture's own string, so path must not be changed or destroyed
    // while the global is set. TearDown clears the pointer first.
    settings_path = path.data();
    // The object gets the address of the record's outchan field, so current_settings must live at
    // least as long as plug does.
    plug = MakePlug(nullptr, &current_settings->outchan);
    ASSERT_NE(plug, nullptr);
    plug->RestorePreset(0);
    IGraphics* gui = plug->GetGUI();
    // No browser is opened: links are recorded.
    gui->SetConnectionTest([] { return true; });
    // Every argument vector the GUI would launch is appended to spawned, in order, and is reported
    // as launched.
    gui->SetSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
  }
  void TearDown() override {
    // A skipped test never made plug, and then there is nothing to tear down.
    if (!plug) return;
    // Order matters: the window that shows the editor is destroyed and its events are drained
    // before the plug-in object is deleted. The settings records go next, and the base fixture
    // goes last.
    DestroyMainWindow();
    gtk_test::Settle();
    delete plug;
    plug = nullptr;
    delete current_settings;
    delete saved_settings;
    current_settings = saved_settings = nullptr;
    settings_path = nullptr;
    PluginTest::TearDown();
  }

  // Creates the window and waits until the editor is on the screen.
  void Open() {
    // An ASSERT failure in Open returns from Open only. The test that called it carries on, and
    // its own checks then fail.
    ASSERT_TRUE(CreateMainWindow());
    ASSERT_NE(MainWindowEditor(), nullptr);
    // The test fails unless PumpUntil reports that the editor has shown at least one frame and the
    // window is mapped.
    ASSERT_TRUE(gtk_test::PumpUntil([] {
      return MainWindowEditor()->FramesShown() > 0 && gtk_widget_get_mapped(MainWindowWidget());
    }));
    gtk_test::Settle();
  }

  // This is the settings file under the fixture's root. settings_path points at its characters.
  std::string path;
  // These are the argument vectors the spawn hook caught, oldest first.
  std::vector<std::vector<std::string>> spawned;
};

TEST_F(MainWindowTest, ShowsThePaintedEditorUnderItsMenuCentredOnTheScreen) {
  Open();
  GtkWidget* window = MainWindowWidget();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "ZORBIL TANQ Varnix");
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window)));
  EXPECT_EQ(Label(MainWindowMenuItem(kPreferences)), "Preferences...");
  EXPECT_EQ(Label(MainWindowMenuItem(kQuit)), "_Quit");
  EXPECT_EQ(Label(MainWindowMenuItem(kAbout)), "_About");

  // The editor area is exactly 1250 by 550, and the window is no wider than it, so the menu above
  // adds height only.
  GtkWidget* area = MainWindowEditor()->Widget();
  GtkAllocation a;
  gtk_widget_get_allocation(area, &a);
  EXPECT_EQ(a.width, 1250);
  EXPECT_EQ(a.height, 550);
  EXPECT_EQ(gtk_widget_get_allocated_width(window), 1250);

  // The window's top-left corner lies where a 1250 x 550 client area would be centred.
  GdkRectangle screen;
  // Monitor 0's geometry is used. The expected origin is half the screen less half the client
  // area. For example, on a 1920 x 1080 screen x = 960 - 625 = 335 and y = 540 - 275 = 265.
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  EXPECT_EQ(x, screen.width / 2 - 625);
  EXPECT_EQ(y, screen.height / 2 - 275);

  // What the server shows is the editor's own surface.
  GdkPixbuf* shown = gtk_test::Grab(area);
  ASSERT_NE(shown, nullptr);
  const rgba_surface& surface = plug->GetGUI()->Surface();
  // Each grabbed pixel is compared with the editor surface's pixel. Only the low 24 bits of the
  // surface pixel are kept, so that it can equal the grabbed value.
  int differing = 0;
  std::set<unsigned> colours;
  for (int py = 0; py < 550; ++py)
    for (int px = 0; px < 1250; ++px) {
      const unsigned p = gtk_test::PixelAt(shown, px, py);
      differing += p != (surface.Pixel(px, py) & 0xFFFFFF);
      colours.insert(p);
    }
  // A control the worker redraws between the grab and the comparison may differ, no more.
  EXPECT_LT(differing, 1250 * 550 / 100);
  // colours holds the distinct grabbed values. A bare window gives only a few of them.
  EXPECT_GT(colours.size(), 100u) << "a painted editor, not a bare window";
  EXPECT_TRUE(gtk_test::SavePNG(shown, Picture("main_window_editor.png")));
  g_object_unref(shown);
  // The grab of the whole window may return null, so the unref is guarded.
  GdkPixbuf* whole = gtk_test::Grab(window);
  EXPECT_TRUE(gtk_test::SavePNG(whole, Picture("main_window.png")));
  if (whole) g_object_unref(whole);
}

TEST_F(MainWindowTest, WithoutAnEditorTheWindowStillShowsAtItsSize) {
  // plug is hidden so that CreateMainWindow finds no plug-in object. It is put back before the
  // ASSERT, so TearDown still deletes it even if creation failed.
  varnix* with_editor = plug;
  plug = nullptr;
  testing::internal::CaptureStdout();
  const bool created = CreateMainWindow();
  // The missing editor is reported on stdout, word for word.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "couldn't attach gui\n");
  plug = with_editor;
  ASSERT_TRUE(created);
  EXPECT_EQ(MainWindowEditor(), nullptr);
  ASSERT_TRUE(gtk_test::PumpUntil([] { return gtk_widget_get_mapped(MainWindowWidget()); }));
  gtk_test::Settle();
  EXPECT_EQ(gtk_widget_get_allocated_width(MainWindowWidget()), 1250);
  // The height stays above 550: the window still keeps room for the editor's area under the menu
  // bar.
  EXPECT_GT(gtk_widget_get_allocated_height(MainWindowWidget()), 550);
}

TEST_F(MainWindowTest, EscapeClosesTheEditorsOverlaysAndLeavesTheWindowOpen) {
  Open();
  auto* help = dynamic_cast<IvandrilHelpControlVarnix*>(plug->help_overlay);
  ASSERT_NE(help, nullptr);
  // The help button, clicked through the window.
  GtkWidget* area = MainWindowEditor()->Widget();
  // A press and then a release at the same point of the editor area, sent as real events to its
  // widget.
  gtk_test::SendButton(area, GDK_BUTTON_PRESS, 1180, 50, 1000);
  gtk_test::SendButton(area, GDK_BUTTON_RELEASE, 1180, 50, 1010);
  ASSERT_TRUE(help->IsOpen());
  // The key goes to the window rather than the editor area. The window passes Escape on to the
  // editor's overlays.
  EXPECT_TRUE(gtk_test::SendKey(MainWindowWidget(), GDK_KEY_Escape));
  EXPECT_FALSE(help->IsOpen());
  EXPECT_TRUE(MainWindowExists());
}

TEST_F(MainWindowTest, AboutOpensTheMakersSiteThroughTheEditor) {
  Open();
  // The link is launched during the activation itself, so spawned can be checked as soon as the
  // activation returns.
  gtk_menu_item_activate(GTK_MENU_ITEM(MainWindowMenuItem(kAbout)));
  ASSERT_EQ(spawned.size(), 1u);
  ASSERT_EQ(spawned[0].size(), 2u);
  EXPECT_EQ(spawned[0][0], "xdg-open");
  // rfind from position 0 checks for a prefix only, so the rest of the link is not pinned down.
  EXPECT_EQ(spawned[0][1].rfind("http", 0), 0u) << spawned[0][1];
}

// Shared between the test and the timeout callback. visit_dialog fills it while the dialog is on
// the screen, and the test reads it afterwards.
struct dialog_visit {
  bool seen = false;
  std::string title;
  std::vector<std::string> drivers;
  bool settings_button_enabled = true;
  // This is the id of the button visit_dialog clicks to close the dialog. Cancel is the default.
  int close_with = preferences_ids::kCancel;
  // This is read from the record straight after the pick, which shows that picking a device
  // changes the record at once.
  std::string outdev_after_pick;
  // Captions that overlap another caption or stick out of their group box.
  std::vector<std::string> clipped_captions;
  // This counts every label that was found. It guards against a check that passes only because no
  // labels were seen.
  int captions = 0;
};

// Every caption of the dialog whole at the display's font: no two overlap or run together (a
// gap of a few pixels at least), and each lies inside the group box it is in.
void check_captions(GtkWidget* dialog, dialog_visit* visit) {
  // Only labels and frames that are direct children of a GtkFixed lying directly in the content
  // area are looked at. Widgets nested any deeper are ignored.
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  GList* top = gtk_container_get_children(GTK_CONTAINER(content));
  std::vector<std::pair<std::string, GtkAllocation>> labels;
  std::vector<GtkAllocation> groups;
  for (GList* t = top; t; t = t->next) {
    if (!GTK_IS_FIXED(t->data)) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(t->data));
    for (GList* c = children; c; c = c->next) {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(c->data), &a);
      if (GTK_IS_LABEL(c->data)) labels.push_back({gtk_label_get_text(GTK_LABEL(c->data)), a});
      if (GTK_IS_FRAME(c->data)) groups.push_back(a);
    }
    g_list_free(children);
  }
  g_list_free(top);
  visit->captions = static_cast<int>(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const GtkAllocation& a = labels[i].second;
    bool inside = false;
    for (const GtkAllocation& g : groups)
      inside = inside || (a.x >= g.x && a.y >= g.y && a.x + a.width <= g.x + g.width && a.y + a.height <= g.y + g.height);
    bool overlaps = false;
    for (size_t j = 0; j < labels.size(); ++j) {
      const GtkAllocation& b = labels[j].second;
      // The gap widens the horizontal test only. Labels on overlapping rows must be at least 6 px
      // apart. For example, a label at x 10 with width 50 ends at 60, so another starting at x 64
      // counts as overlapping, because 64 < 60 + 6. The rows must really intersect.
      constexpr int kGap = 6;
      overlaps = overlaps || (j != i && a.x < b.x + b.width + kGap && b.x < a.x + a.width + kGap && a.y < b.y + b.height &&
                              b.y < a.y + a.height);
    }
    // A label that fails both tests is still listed once.
    if (!inside || overlaps) visit->clipped_captions.push_back(labels[i].first);
  }
}

// Runs inside the dialog's own loop: looks at the dialog once it is on the screen, then
// presses one of its buttons.
gboolean visit_dialog(gpointer data) {
  auto* visit = static_cast<dialog_visit*>(data);
  // The 20 ms timer calls this over and over. It returns CONTINUE until the dialog exists and is
  // mapped. The click at the end closes the dialog, and REMOVE stops the timer, so the work below
  // runs only once.
  GtkWidget* dialog = OpenPreferencesDialog();
  if (!dialog || !gtk_widget_get_mapped(dialog)) return G_SOURCE_CONTINUE;
  gtk_test::Settle();
  visit->seen = true;
  visit->title = gtk_window_get_title(GTK_WINDOW(dialog));
  GtkWidget* drivers = PreferencesControl(preferences_ids::kDriverList);
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(drivers));
  GtkTreeIter it;
  // Column 0 of each driver entry is read. An entry with no text is recorded as an empty string.
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &it, 0, &text, -1);
    visit->drivers.push_back(text ? text : "");
    g_free(text);
  }
  visit->settings_button_enabled = gtk_widget_get_sensitive(PreferencesControl(preferences_ids::kDriverSettingsButton));
  // The user picks the second output device.
  gtk_combo_box_set_active(GTK_COMBO_BOX(PreferencesControl(preferences_ids::kOutputDeviceList)), 1);
  visit->outdev_after_pick = current_settings->outdev;
  gtk_test::Settle();
  check_captions(dialog, visit);
  GdkPixbuf* shown = gtk_test::Grab(dialog);
  gtk_test::SavePNG(shown, Picture("preferences_dialog.png"));
  if (shown) g_object_unref(shown);
  // Clicking the button ends the dialog's run, and the test's gtk_menu_item_activate call then
  // returns.
  gtk_button_clicked(GTK_BUTTON(PreferencesControl(visit->close_with)));
  return G_SOURCE_REMOVE;
}

TEST_F(MainWindowTest, PreferencesOpenFromTheMenuAndOnlyOkKeepsAndWritesTheChoice) {
  // Two output devices as a driver would list them; no audio object, so no stream starts.
  audio_device_names = {"Default Device", "Speakers"};
  audio_output_ids = {0, 1};
  Open();
  // Cancel runs first and OK second. The file is removed before each round, so its existence
  // afterwards shows that a write happened.
  for (const int button : {preferences_ids::kCancel, preferences_ids::kOK}) {
    SCOPED_TRACE(button);
    std::filesystem::remove(path);
    dialog_visit visit;
    visit.close_with = button;
    // The timer is added before the activation because the activation runs the dialog's own loop.
    // It returns only after visit_dialog has closed the dialog.
    g_timeout_add(20, visit_dialog, &visit);
    gtk_menu_item_activate(GTK_MENU_ITEM(MainWindowMenuItem(kPreferences)));
    EXPECT_TRUE(visit.seen);
    EXPECT_EQ(visit.title, "ZORBIL TANQ Varnix Preferences");
    EXPECT_EQ(visit.drivers, (std::vector<std::string>{"DirectSound", "ASIO"}));
    EXPECT_FALSE(visit.settings_button_enabled);
    EXPECT_EQ(visit.outdev_after_pick, "Speakers");
    EXPECT_EQ(visit.captions, 9);
    EXPECT_EQ(visit.clipped_captions, std::vector<std::string>{});
    // Once the dialog is closed, no dialog is left open.
    EXPECT_EQ(OpenPreferencesDialog(), nullptr);
    const bool ok = button == preferences_ids::kOK;
    // Cancel brings the first device back, even though the pick had already written "Speakers"
    // into the record.
    EXPECT_STREQ(current_settings->outdev, ok ? "Speakers" : "Default Device");
    EXPECT_EQ(std::filesystem::exists(path), ok);
    if (ok) {
      AppSettings written;
      // The file written on OK is read back into a fresh record, so the check covers what was
      // written, not only the record in memory.
      ReadSettingsFile(path.c_str(), written);
      EXPECT_STREQ(written.outdev, "Speakers");
    }
  }
  EXPECT_TRUE(MainWindowExists());
  // The device globals are emptied so later tests list no devices.
  audio_device_names.clear();
  audio_output_ids.clear();
}

// What a dialog full of long names looks like: lists that overlap one another or stick out of
// their group box, and the tooltips of the lists.
struct long_name_visit {
  bool seen = false;
  std::vector<std::string> misplaced;
  std::map<int, std::string> tooltips;
};

gboolean visit_long_names(gpointer data) {
  auto* visit = static_cast<long_name_visit*>(data);
  GtkWidget* dialog = OpenPreferencesDialog();
  // This polls in the same way as visit_dialog until the dialog is mapped.
  if (!dialog || !gtk_widget_get_mapped(dialog)) return G_SOURCE_CONTINUE;
  gtk_test::Settle();
  visit->seen = true;
  using namespace preferences_ids;
  const std::vector<std::pair<int, const char*>> lists = {
      {kDriverList, "driver"},           {kOutputDeviceList, "output device"}, {kSampleRateList, "rate"},
      {kLeftChannelList, "left"},        {kRightChannelList, "right"},         {kMidiInputList, "MIDI input"},
      {kMidiOutputList, "MIDI output"}, {kMidiInputChannelList, "input channel"},
      {kMidiOutputChannelList, "output channel"}};
  std::vector<GtkAllocation> groups;
  // Frames are taken only from the container that holds the driver list. Every list must therefore
  // lie inside a frame of that same container.
  GtkWidget* fixed = gtk_widget_get_parent(PreferencesControl(kDriverList));
  GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
  for (GList* c = children; c; c = c->next) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(c->data), &a);
    if (GTK_IS_FRAME(c->data)) groups.push_back(a);
  }
  g_list_free(children);
  for (const auto& [id, name] : lists) {
    GtkAllocation a;
    gtk_widget_get_allocation(PreferencesControl(id), &a);
    bool inside = false;
    for (const GtkAllocation& g : groups)
      inside = inside || (a.x >= g.x && a.y >= g.y && a.x + a.width <= g.x + g.width && a.y + a.height <= g.y + g.height);
    bool overlaps = false;
    for (const auto& [other, unused] : lists) {
      GtkAllocation b;
      gtk_widget_get_allocation(PreferencesControl(other), &b);
      // Unlike the caption check, there is no gap here: lists whose edges touch are fine, and only
      // a real intersection counts.
      overlaps = overlaps || (other != id && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                              b.y < a.y + a.height);
    }
    if (!inside || overlaps) visit->misplaced.push_back(name);
    gchar* tip = gtk_widget_get_tooltip_text(PreferencesControl(id));
    // A list with no tooltip is stored as an empty string. The rate-list expectation relies on
    // this.
    visit->tooltips[id] = tip ? tip : "";
    g_free(tip);
  }
  GdkPixbuf* shown = gtk_test::Grab(dialog);
  gtk_test::SavePNG(shown, Picture("preferences_long_names.png"));
  if (shown) g_object_unref(shown);
  // This visit always closes with Cancel. The record changes made for it are not kept.
  gtk_button_clicked(GTK_BUTTON(PreferencesControl(kCancel)));
  return G_SOURCE_REMOVE;
}

TEST_F(MainWindowTest, LongNamesKeepTheListsInPlaceAndShowWholeInTheirTooltips) {
  const std::string keyboard = "a2j:Keyboard [20] (capture): Keyboard MIDI 1";
  const std::string synth = "a2j:Synthesizer Module [24] (playback): Synthesizer Module MIDI 1";
  const std::string card = "Built-in Audio Analog Stereo of a card with a long name";
  Open();
  // The fake backend is bound to the live record. It lists, for driver 0, a short device and the
  // long one.
  fake_preferences_backend devices(*current_settings);
  devices.SetDevices(0, {{"Default Device", 0, 2}, {card, 0, 2}});
  devices.midi_inputs = {"off", keyboard};
  devices.midi_outputs = {"off", synth};
  // The record names the long entries, so each list opens with its long entry selected.
  SetSettingText(current_settings->outdev, card.c_str());
  SetSettingText(current_settings->midi_indev, keyboard.c_str());
  SetSettingText(current_settings->midi_outdev, synth.c_str());
  long_name_visit visit;
  g_timeout_add(20, visit_long_names, &visit);
  // The dialog runs directly with the fake backend instead of from the menu, as a child of the
  // main window. It returns when visit_long_names clicks Cancel.
  RunPreferencesDialog(GTK_WINDOW(MainWindowWidget()), devices, *current_settings, *saved_settings);
  EXPECT_TRUE(visit.seen);
  EXPECT_EQ(visit.misplaced, std::vector<std::string>{});
  EXPECT_EQ(visit.tooltips[preferences_ids::kMidiInputList], keyboard);
  EXPECT_EQ(visit.tooltips[preferences_ids::kMidiOutputList], synth);
  EXPECT_EQ(visit.tooltips[preferences_ids::kOutputDeviceList], card);
  // The rate list gets no tooltip, and its missing tooltip reads as an empty string.
  EXPECT_EQ(visit.tooltips[preferences_ids::kSampleRateList], "");
}

TEST_F(MainWindowTest, TheMenuBarSaysWhenNoAudioStreamRuns) {
  // No audio object here, so no stream.
  Open();
  GtkWidget* notice = MainWindowNoAudioNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(notice));
  // Only the start of the notice is fixed. The rest of its text may vary.
  EXPECT_EQ(Label(notice).rfind("No audio stream", 0), 0u) << Label(notice);
  GdkPixbuf* whole = gtk_test::Grab(MainWindowWidget());
  EXPECT_TRUE(gtk_test::SavePNG(whole, Picture("main_window_no_audio.png")));
  if (whole) g_object_unref(whole);
}

TEST_F(MainWindowTest, QuitEndsTheLoop) {
  Open();
  // The idle callback runs once the loop has started. Activating Quit then makes RunMessageLoop
  // return, and the window is destroyed.
  g_idle_add(
      [](gpointer) -> gboolean {
        gtk_menu_item_activate(GTK_MENU_ITEM(MainWindowMenuItem(kQuit)));
        return G_SOURCE_REMOVE;
      },
      nullptr);
  RunMessageLoop();
  EXPECT_FALSE(MainWindowExists());
}

TEST_F(MainWindowTest, TermSignalEndsTheLoopAsQuitDoesEvenWithTheDialogOpen) {
  Open();
  // The first timer opens the preferences, and the dialog's own loop runs inside this callback.
  g_timeout_add(
      20,
      [](gpointer) -> gboolean {
        gtk_menu_item_activate(GTK_MENU_ITEM(MainWindowMenuItem(kPreferences)));
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // The second timer fires inside the dialog's loop. It polls until a dialog exists and only then
  // raises SIGTERM, so the signal arrives while the dialog is open.
  g_timeout_add(
      20,
      [](gpointer) -> gboolean {
        if (!OpenPreferencesDialog()) return G_SOURCE_CONTINUE;
        raise(SIGTERM);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // A copy taken before the loop. The memcmp afterwards shows that ending on the signal left every
  // byte of the record as it was.
  const AppSettings before = *current_settings;
  RunMessageLoop();
  EXPECT_FALSE(MainWindowExists());
  EXPECT_EQ(OpenPreferencesDialog(), nullptr);
  EXPECT_EQ(std::memcmp(&before, current_settings, sizeof before), 0);
}

}  // namespace
