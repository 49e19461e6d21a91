// The editor's GTK drawing area (under Xvfb): it shows the editor's surface, maps GDK's mouse
// and key events onto the editor's, redraws on its timer, and serves menus the editor
// opens until they are answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "controls/recording_control.h"
#include "controls/test_bitmaps.h"
#include "gtk_editor_area.h"
#include "gtk_test_util.h"
#include "headless_plug.h"
#include "rgba_surface.h"

namespace {

// Opens a two-item menu on every press and records the answer.
class menu_control : public IControl {
 public:
  menu_control(IPlugBase* plug, IRECT r, std::vector<std::string>* log) : IControl(plug, r), mLog(log) {}
  void OnMouseDown(int x, int y, IMouseMod*) override {
    IPopupMenu menu;
    menu.AddItem("one");
    menu.AddItem("two");
    IRECT anchor(x, y, x + 1, y + 1);
    IPopupMenu* answered = GetGUI()->CreateIPopupMenu(&menu, &anchor);
    mLog->push_back("menu " + std::to_string(answered ? answered->GetChosenItemIdx() : -9));
  }
  bool Draw(IGraphics*) override { return true; }

 private:
  std::vector<std::string>* mLog;
};

int differences(GtkWidget* area, const rgba_surface& s) {
  GdkPixbuf* grab = gtk_test::Grab(area);
  if (!grab) return -1;
  int diff = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) diff += gtk_test::PixelAt(grab, x, y) != (s.Pixel(x, y) & 0xFFFFFF);
  g_object_unref(grab);
  return diff;
}

class GtkEditorArea : public testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_test::HaveDisplay()) GTEST_SKIP() << "no display; run under xvfb-run";
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
  }
  void TearDown() override {
    if (window) gtk_widget_destroy(window);
    gtk_test::Settle();
  }
  // Opens the area in the window and waits until it has been shown.
  void Show(gtk_editor_area& area) {
    ASSERT_TRUE(area.Open(window));
    gtk_widget_show_all(window);
    ASSERT_TRUE(gtk_test::PumpUntil([&] { return area.FramesShown() > 0 && gtk_widget_is_visible(area.Widget()); }));
    gtk_test::Settle();
  }

  GtkWidget* window = nullptr;
  headless_plug plug{2};
  std::vector<std::string> log;
};

TEST_F(GtkEditorArea, ShowsTheSurfaceAndItsRedraws) {
  IGraphics g(&plug, 300, 200);
  g.AttachControl(new IBitmapControl(&plug, 0, 0, frames_bitmap(300, 200, {IColor(255, 40, 44, 52)})));
  g.AttachControl(new IKnobMultiControl(&plug, 100, 60, 0, frames_bitmap(60, 60, {kRed, kGreen, kBlue})));
  gtk_editor_area area(&g);
  Show(area);
  GtkAllocation a;
  gtk_widget_get_allocation(area.Widget(), &a);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(differences(area.Widget(), g.Surface()), 0);

  // A value the plug-in changed shows after the next ticks of the area's own timer.
  g.SetParameterFromPlug(0, 0.0, true);
  g.SetParameterFromPlug(0, 1.0, true);
  ASSERT_TRUE(gtk_test::PumpUntil([&] { return (g.Surface().Pixel(110, 70) & 0xFFFFFF) == 0x0000FFu; }));
  const int frames = area.FramesShown();
  ASSERT_TRUE(gtk_test::PumpUntil([&] { return area.FramesShown() > frames; }));
  gtk_test::Settle();
  EXPECT_EQ(differences(area.Widget(), g.Surface()), 0);
}

TEST_F(GtkEditorArea, MapsMouseAndKeysOntoTheEditor) {
  IGraphics g(&plug, 300, 200);
  g.AttachControl(new recording_control(&plug, &log, "c", IRECT(0, 0, 300, 200), 1));
  g.HandleMouseOver(true);
  gtk_editor_area area(&g);
  Show(area);
  GtkWidget* w = area.Widget();
  using gtk_test::SendButton;
  SendButton(w, GDK_BUTTON_PRESS, 10, 20, 1000);
  gtk_test::SendMotion(w, 15, 22, GDK_BUTTON1_MASK);
  SendButton(w, GDK_BUTTON_RELEASE, 15, 22, 1010);
  SendButton(w, GDK_BUTTON_PRESS, 16, 22, 1500);
  SendButton(w, GDK_BUTTON_RELEASE, 16, 22, 1510);
  // A second press soon after at the same place is the double click; GDK's own
  // double-click event adds nothing. The press after a double click is a plain press.
  SendButton(w, GDK_BUTTON_PRESS, 17, 23, 1600);
  SendButton(w, GDK_2BUTTON_PRESS, 17, 23, 1600);
  SendButton(w, GDK_BUTTON_RELEASE, 17, 23, 1610);
  SendButton(w, GDK_BUTTON_PRESS, 17, 23, 1700);
  SendButton(w, GDK_BUTTON_RELEASE, 17, 23, 1710);
  gtk_test::SendMotion(w, 40, 50, 0);
  gtk_test::SendKey(w, GDK_KEY_KP_5);
  gtk_test::SendKey(w, GDK_KEY_Return);
  gtk_test::SendKey(w, GDK_KEY_period);
  gtk_test::SendKey(w, GDK_KEY_Shift_L);  // no key of the editor's
  const std::vector<std::string> expected{
      "c down 10,20", "c drag 5,2",    "c up 15,22",   "c down 16,22",  "c up 16,22", "c dbl 17,23",
      "c up 17,23",   "c down 17,23",  "c up 17,23",   "c over 40,50",  "c key 53",   "c key 13",
      "c key 46"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(plug.log.front(), "begin 1");
}

TEST_F(GtkEditorArea, MenuRunsUntilAnsweredWhileTheTimerGoesOn) {
  IGraphics g(&plug, 300, 200);
  g.AttachControl(new IBitmapControl(&plug, 0, 0, frames_bitmap(300, 200, {IColor(255, 40, 44, 52)})));
  g.AttachControl(new menu_control(&plug, IRECT(0, 0, 300, 200), &log));
  gtk_editor_area area(&g);
  Show(area);
  int ticks = 0;
  area.SetTickHook([&] { ++ticks; });
  struct answer_state {
    gtk_editor_area* area;
    IGraphics* g;
    int frames_before;
    int* ticks;
    int ticks_at_open = -1;
  } state{&area, &g, area.FramesShown(), &ticks};
  // While the menu is open: wait until it is on the screen and a few timer ticks have passed,
  // then answer it with Escape.
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<answer_state*>(data);
        if (!s->g->OpenModal() || s->area->FramesShown() <= s->frames_before) return G_SOURCE_CONTINUE;
        if (s->ticks_at_open < 0) s->ticks_at_open = *s->ticks;
        if (*s->ticks < s->ticks_at_open + 3) return G_SOURCE_CONTINUE;
        gtk_test::SendKey(s->area->Widget(), GDK_KEY_Escape);
        return G_SOURCE_REMOVE;
      },
      &state);
  gtk_test::SendButton(area.Widget(), GDK_BUTTON_PRESS, 30, 40, 1000);
  EXPECT_EQ(log, (std::vector<std::string>{"menu -1"}));
  EXPECT_GE(state.ticks_at_open, 0);
  EXPECT_EQ(g.OpenModal(), nullptr);
}

TEST_F(GtkEditorArea, ClosingTheWindowDuringAPressReleasesTheControl) {
  IGraphics g(&plug, 300, 200);
  g.AttachControl(new recording_control(&plug, &log, "c", IRECT(0, 0, 300, 200), 0));
  gtk_editor_area area(&g);
  Show(area);
  gtk_test::SendButton(area.Widget(), GDK_BUTTON_PRESS, 20, 30, 1000);
  gtk_widget_destroy(window);
  window = nullptr;
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(log, (std::vector<std::string>{"c down 20,30", "c up 20,30"}));
  EXPECT_EQ(plug.log, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST_F(GtkEditorArea, ClosingTheWindowWhileAMenuIsOpenAnswersIt) {
  IGraphics g(&plug, 300, 200);
  g.AttachControl(new menu_control(&plug, IRECT(0, 0, 300, 200), &log));
  gtk_editor_area area(&g);
  Show(area);
  struct close_state {
    IGraphics* g;
    GtkWidget** window;
  } state{&g, &window};
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<close_state*>(data);
        if (!s->g->OpenModal()) return G_SOURCE_CONTINUE;
        gtk_widget_destroy(*s->window);
        *s->window = nullptr;
        return G_SOURCE_REMOVE;
      },
      &state);
  gtk_test::SendButton(area.Widget(), GDK_BUTTON_PRESS, 30, 40, 1000);
  EXPECT_EQ(log, (std::vector<std::string>{"menu -1"}));
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(g.OpenModal(), nullptr);
}

}  // namespace
