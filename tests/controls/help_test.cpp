// The help overlay, the logo link and the help menu in an editor with the committed bitmaps,
// bound to a plug-in object; links are recorded at the editor's spawn seam, never opened.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilBooleanBitmapControl.h"
#include "IvandrilHelpControlVarnix.h"
#include "Ivandril_QB_HELP_Control.h"
#include "Ivandril_QB_LOGO_Control.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "parameter_table.h"
#include "rgba_surface.h"
#include "vandril_sites.h"

namespace {
namespace fs = std::filesystem;

using argv_list = std::vector<std::vector<std::string>>;

// The explanation pictures in the hot spots' order.
const char* const kExplanations[IvandrilHelpControlVarnix::kHotSpots] = {
    "help_pitch_bend", "help_mod_wheel", "help_badges",   "help_fine_tune",   "help_harmonics",
    "help_keyboard",   "help_last_notes", "help_mute",    "help_neck_position", "help_pb_mod",
    "help_polyphony",  "help_preset_c",  "help_preset_v", "help_release",     "help_sustain",
    "help_velocity_map", "help_volume",  "help_midi",     "help_attack",      "help_bender_behaviour",
    "help_picking",    "help_damping",
};
constexpr const char* kLegalText = "VST Plugin (Interface) Technology by Steinberg Media Technologies";

// The notice the Legal Info item shows; the test compares that box with one shown directly from
// this text to prove the same text and caption.
class HelpTest : public EditorTest {
 protected:
  void SetUp() override {
    // MakeEditor reports failure through a gtest assertion inside a helper, which returns only
    // from that helper, so HasFatalFailure stops SetUp before controls are attached to a missing
    // editor.
    PluginTest::SetUp();
    MakeEditor();
    ASSERT_FALSE(HasFatalFailure());
    // Read on every check, so a row changes connected and the next action sees it.
    graphics->SetConnectionTest([this] { return connected; });
    // Records the argv instead of starting a process and reports success, so the tests compare
    // argv lists and nothing is opened.
    graphics->SetSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    // The reverse pedal lies under the mute question mark.
    graphics->AttachControl(pedal = new IvandrilBooleanBitmapControl(plug.get(), 752, 263, kMuteNotes,
                                                                     Load("resources/img/reverse_pedal.png")));
    // Loaded in kExplanations order; ExplanationShown uses the same index for the hot spot table
    // and the picture name, so the two orders must match.
    std::vector<IBitmap> pictures;
    for (const char* name : kExplanations) pictures.push_back(Load(("resources/img/" + std::string(name) + ".png").c_str()));
    help = new IvandrilHelpControlVarnix(plug.get(), 0, 0, Load("resources/img/help_buttons.png"), pictures);
    // Kept for the ControlAt checks, which compare against this index.
    helpIdx = graphics->AttachControl(help);
    // Lets plug->CloseOverlays reach the overlay, as the Esc test shows.
    plug->help_overlay = help;
    graphics->AttachControl(logo = new Ivandril_QB_LOGO_Control(plug.get(), 0, 0, 0, 0, Load("resources/img/QB_LOGO_ON.png")));
    graphics->AttachControl(
        menuButton = new Ivandril_QB_HELP_Control(plug.get(), 0, 0, 0, 0, Load("resources/img/QB_HELP_ON.png"), graphics.get()));
    // Created after every control is attached, so its first paint includes them all.
    editor = std::make_unique<headless_editor>(graphics.get());
  }
  void TearDown() override {
    // The plug-in's pointer is cleared before DropEditor takes the controls down.
    if (plug) plug->help_overlay = nullptr;
    DropEditor();
    PluginTest::TearDown();
  }

  IBitmap Load(const char* name) {
    IBitmap b = graphics->LoadIBitmap(0, name);
    // EXPECT rather than ASSERT: a missing file is reported by name and setup goes on.
    EXPECT_NE(b.mData, nullptr) << name;
    return b;
  }
  uint16_t TagAt(int x, int y) {
    // Each committed bitmap paints an identifying tag into its pixels' RGB; compared with
    // name_tag, this says which picture is visible at a point.
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  uint32_t Background(int x, int y) {
    // Control 0 is the background bitmap (ControlAt(600, 250) returns 0 while help is closed). Its
    // raw pixel is read row-major, for example (600, 250) at index 250 x W + 600.
    const IBitmap& b = static_cast<IBitmapControl*>(graphics->GetControl(0))->GetBitmap();
    return b.mData->pixels[size_t(y) * size_t(b.W) + size_t(x)];
  }
  // Centre of the overlay picture (47,9, 1087 x 490).
  bool OverlayShown() { return TagAt(47 + 1087 / 2, 9 + 490 / 2) == bitmaps::name_tag("help_buttons"); }
  // Centre of explanation i where it is drawn (each picture 300 x 120).
  bool ExplanationShown(int i) {
    const auto& h = IvandrilHelpControlVarnix::kHotSpotTable[size_t(i)];
    // drawX + 150 and drawY + 60 are the centre of the 300 x 120 picture, wherever the table draws
    // it.
    return TagAt(h.drawX + 150, h.drawY + 60) == bitmaps::name_tag(kExplanations[i]);
  }
  void OpenHelp() {
    // A point inside the help button (hits span 1170..1204 by 37..69); the tick paints the overlay
    // for the pixel checks.
    editor->Click(1180, 50);
    editor->Tick();
    ASSERT_TRUE(help->IsOpen());
  }
  // The fixture's expected manual location; TheManualLiesInTheProgramFilesFolder checks it equals
  // ManualPath().
  std::string Manual() { return root + "xdg-data/Qorvane Bazaars/ZORBIL TANQ Varnix/ZORBIL TANQ Varnix Manual.pdf"; }
  // Pops up the help menu and chooses item (-1: a click outside the menu). The modal handler
  // sees the menu first, then any box the choice shows.
  void ChooseFromHelpMenu(int item, std::function<void(headless_editor&)> onBox = nullptr) {
    // Counts handler calls: the first is the menu, any later one a box the choice opened.
    int modals = 0;
    editor->OnModal([&](headless_editor& e) {
      ASSERT_NE(e.OpenModal(), nullptr);
      // Any second modal goes to onBox; with no onBox it is a failure.
      if (modals++ > 0) {
        ASSERT_TRUE(onBox) << "an unexpected box";
        onBox(e);
        return;
      }
      // Item -1 takes a 1 x 1 rectangle at 10,10, a point outside the menu.
      const IRECT r = item >= 0 ? e.OpenModal()->ItemRect(item) : IRECT(10, 10, 11, 11);
      // Hover, press and release 5 pixels inside the item's top-left corner, like a real click.
      e.Hover(r.L + 5, r.T + 5);
      e.Press(r.L + 5, r.T + 5);
      e.Release(r.L + 5, r.T + 5);
      // A separator takes no click; a click outside dismisses the menu.
      if (e.OpenModal() && !e.OpenModal()->Answered()) e.Press(5, 5), e.Release(5, 5);
    });
    // The help menu button at 1234,538; the menu and any box run inside this call through the
    // handler.
    editor->Click(1234, 538);
    // The handler captures modals, item and onBox by reference; clearing it keeps a later modal
    // from reaching those dead locals.
    editor->OnModal(nullptr);
    // One menu, plus one box when onBox was given.
    EXPECT_EQ(modals, 1 + (onBox ? 1 : 0));
  }
  // The pixels of the open box.
  static std::vector<uint32_t> BoxPixels(headless_editor& e) {
    // Right and bottom edges are exclusive; the pixels are read row by row, so the same box gives
    // the same vector.
    const IRECT b = e.OpenModal()->Bounds();
    std::vector<uint32_t> px;
    for (int y = b.T; y < b.B; ++y)
      for (int x = b.L; x < b.R; ++x) px.push_back(e.Graphics()->Surface().Pixel(x, y));
    return px;
  }

  IvandrilBooleanBitmapControl* pedal = nullptr;
  IvandrilHelpControlVarnix* help = nullptr;
  Ivandril_QB_LOGO_Control* logo = nullptr;
  Ivandril_QB_HELP_Control* menuButton = nullptr;
  // -1 until SetUp attaches the overlay.
  int helpIdx = -1;
  // Starts connected; rows set it before acting.
  bool connected = true;
  argv_list spawned;
};

TEST_F(HelpTest, ClosedOnlyTheHelpButtonHitsAndNothingShows) {
  // 1134 - 47 = 1087 wide and 499 - 9 = 490 tall, the overlay picture's size.
  EXPECT_EQ(*help->GetRECT(), IRECT(47, 9, 1134, 499));
  EXPECT_EQ(editor->ControlAt(1170, 37), helpIdx);
  // The button's last hit pixel is 1204,69; 1205 and row 70 fall outside it.
  EXPECT_EQ(editor->ControlAt(1204, 69), helpIdx);
  EXPECT_NE(editor->ControlAt(1205, 50), helpIdx);
  EXPECT_NE(editor->ControlAt(1180, 70), helpIdx);
  // Closed, the overlay's large area passes clicks through to the background.
  EXPECT_EQ(editor->ControlAt(600, 250), 0);
  EXPECT_FALSE(OverlayShown());
  // A release elsewhere than the button (the press came from the button) opens nothing.
  editor->Press(1180, 50);
  // The press started on the button, but the release ends elsewhere.
  editor->Release(1100, 50);
  EXPECT_FALSE(help->IsOpen());
}

TEST_F(HelpTest, TheHelpButtonOpensTheOverlayAndEachQuestionMarkShowsItsExplanation) {
  OpenHelp();
  // The overlay turns on mouse-over tracking while it is open.
  EXPECT_TRUE(graphics->CanHandleMouseOver());
  EXPECT_TRUE(OverlayShown());
  EXPECT_EQ(editor->ControlAt(600, 250), helpIdx) << "open, it takes every point";
  for (int i = 0; i < IvandrilHelpControlVarnix::kHotSpots; ++i) {
    SCOPED_TRACE(kExplanations[i]);
    const IRECT a = IvandrilHelpControlVarnix::kHotSpotTable[size_t(i)].area;
    // The first corner, the last pixel inside (R-1, B-1) and the centre all show the explanation.
    for (auto [x, y] : {std::pair{a.L, a.T}, std::pair{a.R - 1, a.B - 1}, std::pair{(a.L + a.R) / 2, (a.T + a.B) / 2}}) {
      editor->Hover(x, y);
      editor->Tick();
      EXPECT_TRUE(ExplanationShown(i));
      // Index 16 is help_volume; one frame is written for a person to look at.
      if (i == 16 && x == a.L) editor->WritePNG((fs::temp_directory_path() / "varnix-help-volume.png").string());
    }
    // Just outside (right and bottom edges are exclusive): gone again.
    editor->Hover(a.R, a.B);
    editor->Tick();
    EXPECT_FALSE(ExplanationShown(i));
    EXPECT_TRUE(OverlayShown());
  }
  EXPECT_TRUE(help->IsOpen()) << "hovering never closes it";
}

TEST_F(HelpTest, AnyReleaseClosesTheOverlayAndReachesNothingUnderIt) {
  struct row {
    const char* what;
    int x, y;
    IMouseMod mod;
  };
  const row rows[] = {
      {"on the mute question mark, over the reverse pedal", 760, 300, IMouseMod(true)},
      {"on the help button", 1180, 50, IMouseMod(true)},
      {"right button outside the picture", 1240, 300, IMouseMod(false, true)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    OpenHelp();
    // Hovering first puts the pointer over the hot spot before the click, as a user would.
    editor->Hover(r.x, r.y);
    editor->Click(r.x, r.y, r.mod);
    EXPECT_FALSE(help->IsOpen());
    EXPECT_FALSE(graphics->CanHandleMouseOver());
    EXPECT_FALSE(editor->TextEntryOpen());
    // The pedal at 752,263 lies under the mute mark; its parameter staying 0 proves the release
    // was consumed.
    EXPECT_DOUBLE_EQ(plug->GetParam(kMuteNotes)->Value(), 0) << "the pedal under it got no click";
    editor->Tick();
    EXPECT_FALSE(OverlayShown());
    // After closing, the pixel matches the background bitmap again, so the overlay was erased.
    EXPECT_EQ(graphics->Surface().Pixel(600, 250), Background(600, 250));
  }
}

TEST_F(HelpTest, EscAndCloseOverlaysCloseTheOverlay) {
  OpenHelp();
  editor->Hover(600, 250);
  // Esc closes the overlay but leaves the key unhandled.
  EXPECT_FALSE(editor->Key(27)) << "the key is not reported as handled";
  EXPECT_FALSE(help->IsOpen());
  EXPECT_FALSE(graphics->CanHandleMouseOver());

  OpenHelp();
  editor->Hover(600, 250);
  EXPECT_FALSE(editor->Key('a'));
  EXPECT_TRUE(help->IsOpen()) << "other keys leave it open";
  // Closes through the plug's help_overlay pointer set in SetUp.
  plug->CloseOverlays();
  EXPECT_FALSE(help->IsOpen());
  EXPECT_FALSE(graphics->CanHandleMouseOver());
  editor->Tick();
  EXPECT_FALSE(OverlayShown());

  plug->CloseOverlays();
  EXPECT_FALSE(help->IsOpen()) << "with nothing open nothing changes";
}

TEST_F(HelpTest, TheLogoOpensTheDistributorsSiteWhenReleasedOnIt) {
  struct row {
    const char* what;
    std::vector<std::pair<int, int>> drags;
    std::pair<int, int> release;
    bool connection;
    bool opens;
  };
  const row rows[] = {
      {"a click", {}, {50, 538}, true, true},
      {"the area's far corner", {}, {118, 549}, true, true},
      {"dragged out", {{50, 500}}, {50, 500}, true, false},
      {"dragged out and back", {{50, 500}, {60, 540}}, {60, 540}, true, true},
      {"no connection", {}, {50, 538}, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    spawned.clear();
    connected = r.connection;
    // Every row presses at 50,538; only the drags, the release point and the connection differ.
    editor->Press(50, 538);
    editor->Tick();
    EXPECT_TRUE(logo->IsPressed());
    // While pressed, the logo picture shows; after release 249 checks it is gone.
    EXPECT_EQ(TagAt(62, 538), bitmaps::name_tag("QB_LOGO_ON")) << "pressed picture";
    for (auto [x, y] : r.drags) editor->Drag(x, y);
    editor->Release(r.release.first, r.release.second);
    EXPECT_FALSE(logo->IsPressed());
    // The distributor site through xdg-open, or nothing.
    const argv_list expected = r.opens ? argv_list{{"xdg-open", vandril_sites::kDistributorSite}} : argv_list{};
    EXPECT_EQ(spawned, expected);
    EXPECT_EQ(editor->OpenModal(), nullptr) << "no box either way";
    editor->Tick();
    EXPECT_EQ(graphics->Surface().Pixel(62, 538), Background(62, 538));
  }
}

TEST_F(HelpTest, TheHelpMenuOpensWhatItsItemsName) {
  fs::create_directories(fs::path(Manual()).parent_path());
  // A minimal PDF header, so the manual file exists for item 0.
  std::ofstream(Manual()) << "%PDF-1.4\n";
  struct row {
    int item;
    bool connection;
    argv_list opened;
  };
  // Items 1 and 6 are separators, and -1 is a click outside. Item 4 opens a box and is tested on
  // its own.
  const row rows[] = {
      {0, true, {{"xdg-open", Manual()}}},
      {0, false, {{"xdg-open", Manual()}}},  // a local file needs no connection
      {2, true, {{"xdg-open", vandril_sites::kProductPage}}},
      {3, true, {{"xdg-open", vandril_sites::kDownloadsPage}}},
      {5, true, {{"xdg-open", vandril_sites::kDistributorSite}}},
      {7, true, {{"xdg-open", vandril_sites::kMakerSite}}},
      {7, false, {}},
      {1, true, {}},
      {6, true, {}},
      {-1, true, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.item);
    spawned.clear();
    connected = r.connection;
    ChooseFromHelpMenu(r.item);
    EXPECT_EQ(spawned, r.opened);
    EXPECT_FALSE(menuButton->IsPressed());
  }
  // Without the manual nothing opens.
  fs::remove(Manual());
  spawned.clear();
  ChooseFromHelpMenu(0);
  EXPECT_TRUE(spawned.empty());
}

TEST_F(HelpTest, LegalInfoShowsTheLegalNotice) {
  std::vector<uint32_t> shown;
  ChooseFromHelpMenu(4, [&](headless_editor& e) {
    // Exactly one button and no item rectangles: a message box, not a menu.
    EXPECT_FALSE(e.OpenModal()->ButtonRect(0).Empty());
    EXPECT_TRUE(e.OpenModal()->ButtonRect(1).Empty()) << "one OK button";
    EXPECT_TRUE(e.OpenModal()->ItemRect(0).Empty()) << "a box, not a menu";
    shown = BoxPixels(e);
    e.WritePNG((fs::temp_directory_path() / "varnix-legal-info.png").string());
    // Enter answers the box.
    e.Key(13);
  });
  EXPECT_TRUE(spawned.empty());
  ASSERT_FALSE(shown.empty());
  // The same box shown directly, and one with another caption, in the same editor.
  auto box = [&](const char* text, const char* caption) {
    // Captures the pixels of a box shown directly, answers it with Enter, then clears the handler.
    std::vector<uint32_t> px;
    editor->OnModal([&](headless_editor& e) {
      px = BoxPixels(e);
      e.Key(13);
    });
    EXPECT_EQ(graphics->ShowMessageBox(text, caption, MB_OK), IDOK);
    editor->OnModal(nullptr);
    return px;
  };
  // Same pixels with caption Legal Info, and different ones with another caption: the menu's box
  // uses this text and caption.
  EXPECT_EQ(shown, box(kLegalText, "Legal Info"));
  EXPECT_NE(shown, box(kLegalText, "Legal Notice"));
}

TEST_F(HelpTest, TheMenuButtonActsOnlyWhenReleasedOnIt) {
  editor->Press(1234, 538);
  editor->Tick();
  EXPECT_EQ(TagAt(1237, 538), bitmaps::name_tag("QB_HELP_ON"));
  // Dragging off the button drops its pressed state, so the release at 1234,500 opens no menu.
  editor->Drag(1234, 500);
  EXPECT_FALSE(menuButton->IsPressed());
  int menus = 0;
  editor->OnModal([&](headless_editor&) { ++menus; });
  editor->Release(1234, 500);
  EXPECT_EQ(menus, 0);
  const IPopupMenu& m = menuButton->Menu();
  ASSERT_EQ(m.GetNItems(), 8);
  const char* texts[] = {"Open Manual...", "", "Product Info...", "Download Updates...", "Legal Info...",
                         "Qorvane Bazaars Website...", "", "ZORBIL TANQ Website..."};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(m.GetItemText(i), texts[i]);
    // Selectable exactly when the text is non-empty, so both separators take no click.
    EXPECT_EQ(m.GetItem(i)->Selectable(), *texts[i] != '\0');
  }
}

TEST_F(HelpTest, TheManualLiesInTheProgramFilesFolder) {
  EXPECT_EQ(Ivandril_QB_HELP_Control::ManualPath(), Manual());
  // Saved so HOME can be restored at the end.
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  // With no XDG_DATA_HOME, the path falls back to HOME/.local/share.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(Ivandril_QB_HELP_Control::ManualPath(),
            "/home/someone/.local/share/Qorvane Bazaars/ZORBIL TANQ Varnix/ZORBIL TANQ Varnix Manual.pdf");
  unsetenv("HOME");
  EXPECT_EQ(Ivandril_QB_HELP_Control::ManualPath(), "") << "no folder, no manual";
  // "/" plus 5000 'a', 5001 characters in all.
  setenv("XDG_DATA_HOME", std::string(5000, 'a').insert(0, "/").c_str(), 1);
  EXPECT_EQ(Ivandril_QB_HELP_Control::ManualPath(), "") << "a folder name too long to read";
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

TEST_F(HelpTest, TheAboutCommandOpensTheMakersSite) {
  IGraphics* gui = plug->GetGUI();
  ASSERT_NE(gui, nullptr);
  // The hooks go on the object the plug returns, so the about command's spawn and connection check
  // are recorded too.
  gui->SetSpawn([this](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  gui->SetConnectionTest([this] { return connected; });
  EXPECT_TRUE(plug->HostRequestingAboutBox());
  EXPECT_EQ(spawned, (argv_list{{"xdg-open", vandril_sites::kMakerSite}}));
  spawned.clear();
  connected = false;
  // Still reported as handled offline, but nothing opens and no box appears.
  EXPECT_TRUE(plug->HostRequestingAboutBox());
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(gui->OpenModal(), nullptr);
}

}  // namespace
