// Pop-up menus and message boxes drawn inside the editor and answered by the user, and link
// opening with its confirmation, connection test and allowed targets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "IGraphics.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "recording_control.h"
#include "test_bitmaps.h"

namespace {
namespace fs = std::filesystem;

// Each empty title becomes a separator, so indexes 1 and 6 are separators and the rest are items;
// the tests rely on index 1 taking no click and on index 4 being a real entry.
IPopupMenu help_menu() {
  IPopupMenu m;
  for (const char* t : {"Open Manual...", "", "Product Info...", "Download Updates...", "Legal Info...",
                        "Qorvane Bazaars Website...", "", "ZORBIL TANQ Website..."})
    *t ? m.AddItem(t) : m.AddSeparator();
  return m;
}

// Where the pictures of these tests go, for a person to look at.
std::string picture(const char* name) { return (fs::temp_directory_path() / (std::string("varnix-") + name)).string(); }

// The editor's only control is a solid bitmap covering all 1250 by 550 pixels, so any pixel that
// no modal covers reads as the colour (255, 40, 44, 52).
struct editor_fixture : testing::Test {
  headless_plug plug{1};
  IGraphics g{&plug, 1250, 550};
  void SetUp() override {
    g.AttachControl(new IBitmapControl(&plug, 0, 0, solid_bitmap(1250, 550, IColor(255, 40, 44, 52))));
  }
};

TEST_F(editor_fixture, AMenuIsDrawnInsideTheEditorAndAnsweredByAClick) {
  headless_editor ed(&g);
  IPopupMenu menu = help_menu();
  // The anchor starts 20 pixels from the right edge and is 200 wide, so the menu must be moved
  // left to fit inside the editor.
  IRECT anchor(1230, 328, 1430, 528);  // reaches past the editor's right edge
  struct row {
    int item;
    int expected;
  };
  // Item 4 answers 4 and item 0 answers 0. The separator at 1 ignores its press, and the extra
  // press at (5, 5) then dismisses the menu with -1. An item of -1 presses at (10, 10) instead,
  // which also answers -1.
  for (const row& r : {row{4, 4}, row{0, 0}, row{1, -1}, row{-1, -1}}) {
    SCOPED_TRACE(r.item);
    IRECT seen_bounds;
    // The callback runs while the menu is open, inside the CreateIPopupMenu call below, so
    // seen_bounds is filled in before the expectations read it.
    ed.OnModal([&](headless_editor& e) {
      ASSERT_NE(e.OpenModal(), nullptr);
      seen_bounds = e.OpenModal()->Bounds();
      if (r.item == 4) e.WritePNG(picture("menu.png"));
      const IRECT item = r.item >= 0 ? e.OpenModal()->ItemRect(r.item) : IRECT(10, 10, 11, 11);
      e.Hover(item.L + 5, item.T + 5);
      e.Press(item.L + 5, item.T + 5);  // a separator takes no click; outside the menu dismisses
      if (r.item == 1) e.Press(5, 5);
    });
    IPopupMenu* result = g.CreateIPopupMenu(&menu, &anchor);
    ASSERT_EQ(result, &menu);
    EXPECT_EQ(menu.GetChosenItemIdx(), r.expected);
    EXPECT_LE(seen_bounds.R, 1250);
    EXPECT_GE(seen_bounds.L, 0);
    // The menu's top stays at the anchor's top of 328 even though it is moved sideways to fit.
    EXPECT_EQ(seen_bounds.B, 328 + seen_bounds.H());
    EXPECT_EQ(ed.OpenModal(), nullptr);
    // Once the menu is answered, its area shows the background colour again, so no drawing of the
    // menu is left behind.
    EXPECT_EQ(ed.Pixel(seen_bounds.L + 5, seen_bounds.T + 5), IColor(255, 40, 44, 52)) << "the editor shows again";
  }
}

TEST_F(editor_fixture, AMessageBoxAnswersWithTheButtonPressedOrItsCancelAnswer) {
  headless_editor ed(&g);
  struct row {
    int type;
    int button;  // -1: Esc
    int expected;
  };
  // When Esc is pressed, the box answers its cancel answer: IDNO for a yes/no box and IDCANCEL for
  // an ok/cancel box.
  for (const row& r : {row{MB_OK, 0, IDOK}, row{MB_YESNO, 0, IDYES}, row{MB_YESNO, 1, IDNO}, row{MB_YESNO, -1, IDNO},
                       row{MB_OKCANCEL, -1, IDCANCEL}}) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.button);
    ed.OnModal([&](headless_editor& e) {
      if (r.type == MB_YESNO && r.button == 0) e.WritePNG(picture("message-box.png"));
      if (r.button < 0) return void(e.Key(27));
      const IRECT b = e.OpenModal()->ButtonRect(r.button);
      e.Press(b.L + 3, b.T + 3);
    });
    EXPECT_EQ(g.ShowMessageBox("VST Plugin (Interface) Technology by Steinberg Media Technologies", "Legal Info", r.type),
              r.expected);
    // The release ends the press made inside the callback, so the next row starts with no button
    // held.
    ed.Release(0, 0);
  }
}

// No OnModal callback is set here, so nothing answers: the preset choice of 3 is reset to -1, and
// a yes/no box returns IDNO.
TEST_F(editor_fixture, WithoutAnyoneToAnswerAMenuChoosesNothing) {
  IPopupMenu menu = help_menu();
  IRECT anchor(10, 10, 100, 100);
  menu.SetChosenItemIdx(3);
  EXPECT_EQ(g.CreateIPopupMenu(&menu, &anchor), &menu);
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);
  EXPECT_EQ(g.ShowMessageBox("?", "", MB_YESNO), IDNO);
}

// The button covers the whole editor. The menu swallows both the press that answers it and the
// release that follows, and only the later ordinary click adds its two entries to the log.
TEST_F(editor_fixture, TheClickThatAnswersAMenuDoesNotReachTheControlBelow) {
  std::vector<std::string> log;
  auto* button = new recording_control(&plug, &log, "button", IRECT(0, 0, 1250, 550));
  g.AttachControl(button);
  headless_editor ed(&g);
  IPopupMenu menu = help_menu();
  IRECT anchor(100, 100, 200, 200);
  ed.OnModal([&](headless_editor& e) {
    const IRECT item = e.OpenModal()->ItemRect(2);
    e.Press(item.L + 2, item.T + 2);
  });
  g.CreateIPopupMenu(&menu, &anchor);
  ed.Release(102, 125);
  EXPECT_TRUE(log.empty());
  ed.Click(5, 5);
  EXPECT_EQ(log.size(), 2u);
}

// Spawning and the connection test are replaced with recorders, so OpenURL launches nothing. Each
// requested argv is appended to spawned, and connected is what the connection test answers.
struct open_url_fixture : editor_fixture {
  std::vector<std::vector<std::string>> spawned;
  bool connected = true;
  void SetUp() override {
    editor_fixture::SetUp();
    g.SetSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    g.SetConnectionTest([this] { return connected; });
  }
};

TEST_F(open_url_fixture, OnlyWebLinksAndLocalFilesAreOpened) {
  // The process id keeps parallel runs from sharing a file. The file must exist, because a path
  // that does not exist is refused.
  const fs::path manual = fs::temp_directory_path() / ("varnix-manual-" + std::to_string(getpid()) + ".pdf");
  std::ofstream(manual) << "%PDF";
  struct row {
    std::string target;
    bool opens;
  };
  // Web links and an existing absolute file open as xdg-open with the target as its one argument.
  // Other schemes, a missing or relative path, a newline, a leading dash and the empty string
  // spawn nothing.
  for (const row& r : {row{"https://example.com/varnix", true}, row{"http://example.com", true},
                       row{manual.string(), true}, row{"file:///etc/passwd", false}, row{"javascript:alert(1)", false},
                       row{"ftp://example.com/x", false}, row{"/nonexistent/manual.pdf", false},
                       row{"https://a\nb", false}, row{"--help", false}, row{"relative/manual.pdf", false},
                       row{"", false}}) {
    SCOPED_TRACE(r.target);
    spawned.clear();
    EXPECT_EQ(g.OpenURL(r.target.c_str(), nullptr, nullptr, nullptr, true), r.opens);
    if (r.opens) {
      EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", r.target}}));
    } else {
      EXPECT_TRUE(spawned.empty());
    }
  }
  fs::remove(manual);
}

// While offline, a call given an error text shows one box, answered by Enter, and fails. A call
// without the text fails silently. Only the final true flag skips the test and spawns.
TEST_F(open_url_fixture, WithoutAConnectionOnlyTheSkipFlagOpensAndTheErrorIsShown) {
  headless_editor ed(&g);
  connected = false;
  std::vector<std::string> shown;
  ed.OnModal([&](headless_editor& e) {
    shown.push_back("box");
    e.Key(13);
  });
  EXPECT_FALSE(g.OpenURL("https://example.com", "Caption", nullptr, "No connection"));
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(g.OpenURL("https://example.com", nullptr, nullptr, nullptr));
  EXPECT_EQ(shown.size(), 1u) << "no error text, no box";
  EXPECT_TRUE(g.OpenURL("https://example.com", nullptr, nullptr, nullptr, true));
  EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(open_url_fixture, AConfirmationMustBeAnsweredYes) {
  headless_editor ed(&g);
  // Button 1 declines the confirmation and spawns nothing; button 0 accepts it and spawns exactly
  // once.
  for (int button : {1, 0}) {
    SCOPED_TRACE(button);
    spawned.clear();
    ed.OnModal([&](headless_editor& e) {
      const IRECT b = e.OpenModal()->ButtonRect(button);
      e.Press(b.L + 2, b.T + 2);
    });
    EXPECT_EQ(g.OpenURL("https://example.com", "Open", "Open the web page?", nullptr), button == 0);
    EXPECT_EQ(spawned.size(), button == 0 ? 1u : 0u);
    ed.Release(0, 0);
  }
}

}  // namespace
