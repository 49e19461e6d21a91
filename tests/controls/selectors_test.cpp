// The drop-down selectors and the selection overlay in an editor with the committed bitmaps,
// driven through a plug-in object as a user and a host would: lists open on a press, a click
// anywhere picks a row or closes the list, choices reach parameters, engine and host, and the
// painted editor shows the list or the current entry.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilBenderBehaviourControl.h"
#include "IvandrilPickingControl.h"
#include "IvandrilPolyphonyControl.h"
#include "IvandrilPresetControl.h"
#include "IvandrilSelectionControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "parameter_table.h"
#include "png_io.h"
#include "rgba_surface.h"

namespace {

// The tag of frame k of a multi-frame bitmap as decode_tag reports it; frame 5 gives 0x805.
uint16_t frame_tag(int k) { return static_cast<uint16_t>(0x800 | k); }

// A global-preset list that records what it hands on, placed clear of the others.
class RecordingPresetControl : public IvandrilPresetControlBase {
 public:
  using IvandrilPresetControlBase::IvandrilPresetControlBase;
  // Records the row instead of handing it to the plug-in, so a test can see every row passed on,
  // including one already shown.
  void OnEntryChosen(int row) override { chosen.push_back(row); }
  std::vector<int> chosen;
};

// The three bitmaps of one list: the closed face with one frame per entry, the single-frame
// picture drawn while the list is open, and the hovered-row picture with one frame per entry.
struct bitmap_set {
  IBitmap select, drop, move;
};

class SelectorsTest : public EditorTest {
 protected:
  // MakeEditor can fail an assertion inside itself, which returns only from MakeEditor, so the
  // fatal-failure check stops SetUp here.
  void SetUp() override {
    PluginTest::SetUp();
    InstallInstrument(3, 2000);
    MakeEditor();
    ASSERT_FALSE(HasFatalFailure());
    // The background serves the overlay, and in the painting test it is the reference for pixels
    // the list no longer covers.
    bg = graphics->LoadIBitmap(7102, "resources/img/bg.png");
    ASSERT_NE(bg.mData, nullptr);

    // Layout order: polyphony, picking, bender behaviour, then the presets, the overlay last.
    const bitmap_set poly = Load("polyphony", 8), pick = Load("picking", 4), bend = Load("bender_behaviour", 2);
    // The entry counts are the frame counts of the select and move bitmaps: 8 for polyphony, 4 for
    // picking, 2 for the bender, 14 for global presets, 8 for velocity and 4 for the neck.
    const bitmap_set pre = Load("presets", 14), prev = Load("presetsv", 8), pren = Load("presetsn", 4);
    // Each control is attached right after it is built, so it goes with the editor, unlike the
    // neck list below.
    polyphony = new IvandrilPolyphonyControl(plug.get(), plug.get(), 767, 105, kPolyphony, poly.select, poly.drop,
                                             poly.move, 7, 10);
    graphics->AttachControl(polyphony);
    picking = new IvandrilPickingControl(plug.get(), plug.get(), 578, 105, kPickingBehaviour, pick.select, pick.drop,
                                         pick.move, 0, 10);
    graphics->AttachControl(picking);
    bender = new IvandrilBenderBehaviourControl(plug.get(), plug.get(), 672, 105, kPitchBenderBehaviour, bend.select,
                                                bend.drop, bend.move, 1, 10);
    graphics->AttachControl(bender);
    // The global list starts on plug->preset_global, which is 13 at start, as the first test
    // asserts.
    global = new IvandrilPresetControl(plug.get(), plug.get(), 149, 32, kUIPreset, pre.select, pre.drop, pre.move,
                                       plug->preset_global, 18);
    graphics->AttachControl(global);
    velocity = new IvandrilPresetVControl(plug.get(), plug.get(), 447, 33, kVelocityPreset, prev.select, prev.drop,
                                          prev.move, plug->preset_velocity, 16);
    graphics->AttachControl(velocity);
    // Built but never attached.
    neck = std::make_unique<IvandrilPresetNControl>(plug.get(), plug.get(), 656, 33, kNeckPreset, pren.select,
                                                    pren.drop, pren.move, plug->preset_neck, 16);
    // The recorder shares the global list's parameter and bitmaps, but it sits at x 900, clear of
    // the others, and starts on entry 13.
    recorder = new RecordingPresetControl(plug.get(), plug.get(), 900, 32, kUIPreset, pre.select, pre.drop, pre.move,
                                          13, 18, 14);
    graphics->AttachControl(recorder);
    // The overlay is attached last; while a list is open, every point of the editor reaches it.
    overlay = new IvandrilSelectionControl(plug.get(), plug.get(), 0, 0, bg);
    graphics->AttachControl(overlay);

    // These pointers let the plug-in's own setters move the lists; TearDown clears them before the
    // editor goes.
    plug->polyphony_control = polyphony;
    plug->picking_control = picking;
    plug->bender_control = bender;
    plug->preset_selector = global;
    plug->velocity_preset_selector = velocity;
    plug->neck_preset_selector = neck.get();
    plug->selection_overlay = overlay;
    editor = std::make_unique<headless_editor>(graphics.get());
    // The host notifications from setup are dropped, so HostLog sees only what each test does.
    plug->events.clear();
  }
  void TearDown() override {
    if (plug) {
      plug->polyphony_control = nullptr;
      plug->picking_control = plug->bender_control = nullptr;
      plug->preset_selector = plug->velocity_preset_selector = plug->neck_preset_selector = nullptr;
      plug->selection_overlay = nullptr;
    }
    // Never attached: it goes on its own.
    neck.reset();
    DropEditor();
    PluginTest::TearDown();
  }

  // For prefix "presets" and 14 entries, this loads presets_select.png and presets_move.png with
  // 14 frames each and presets_drop.png with one; a missing file fails the test but still returns
  // its empty bitmap.
  bitmap_set Load(const std::string& prefix, int entries) {
    auto load = [&](const std::string& part, int frames) {
      IBitmap b = graphics->LoadIBitmap(0, ("resources/img/" + prefix + "_" + part + ".png").c_str(), frames);
      EXPECT_NE(b.mData, nullptr) << prefix << "_" << part;
      return b;
    };
    return {load("select", entries), load("drop", 1), load("move", entries)};
  }

  // The plain value, as opposed to the rounded integer that ParamInt gives.
  double Param(int idx) const { return plug->GetParam(idx)->Value(); }
  // Values set from a normalised value may carry a rounding error, as the engine allows.
  int ParamInt(int idx) const { return plug->GetParam(idx)->Int(); }
  uint16_t TagOnScreen(int x, int y) const {
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  // The centre of the closed face, where the current entry's frame carries its tag.
  static IRECT Face(IvandrilDropDownControl* c) {
    // The face is one frame of the select bitmap at the control's top-left corner, because the
    // control's rectangle grows while the list is open.
    const IBitmap& b = c->GetBitmap();
    return IRECT(c->GetRECT()->L, c->GetRECT()->T, c->GetRECT()->L + b.FrameWidth(), c->GetRECT()->T + b.FrameHeight());
  }
  static int FaceX(IvandrilDropDownControl* c) { return Face(c).L + c->GetBitmap().FrameWidth() / 2; }
  static int FaceY(IvandrilDropDownControl* c) { return Face(c).T + c->GetBitmap().FrameHeight() / 2; }
  // Clicks the centre of the face with the default modifier unless a test passes another one, as
  // the Alt test does.
  void Open(IvandrilDropDownControl* c, IMouseMod mod = IMouseMod(true)) { editor->Click(FaceX(c), FaceY(c), mod); }
  // Host notifications about one parameter, in order: "b", "v", "e".
  std::string HostLog(int idx) const {
    std::string s;
    // Events for other parameters are skipped; anything that is neither a begin nor a value counts
    // as an end.
    for (const auto& e : plug->events)
      if (e.idx == idx)
        s += e.what == IPlugRecording::event::begin_edit ? "b" : e.what == IPlugRecording::event::value ? "v" : "e";
    return s;
  }
  bool NothingOpen() const {
    // The six attached lists; neck is left out because it is never attached.
    for (IvandrilDropDownControl* c :
         std::vector<IvandrilDropDownControl*>{polyphony, picking, bender, global, velocity, recorder})
      if (c->IsOpen()) return false;
    // Nothing open also means the overlay is inactive and mouse-over tracking is off again.
    return !overlay->IsActive() && !graphics->CanHandleMouseOver();
  }

  std::unique_ptr<IvandrilPresetNControl> neck;
  IBitmap bg;
  IvandrilPolyphonyControl* polyphony = nullptr;
  IvandrilPickingControl* picking = nullptr;
  IvandrilBenderBehaviourControl* bender = nullptr;
  IvandrilPresetControl* global = nullptr;
  IvandrilPresetVControl* velocity = nullptr;
  RecordingPresetControl* recorder = nullptr;
  IvandrilSelectionControl* overlay = nullptr;
};

// Row y centres: preset lists from 70 in steps of 30, the small lists from 134 in steps of 24.
int PresetRowY(int row) { return 70 + row * 30 + 15; }
// Examples: PresetRowY(4) = 70 + 120 + 15 = 205, and SmallRowY(2) = 134 + 48 + 12 = 194.
int SmallRowY(int row) { return 134 + row * 24 + 12; }

TEST_F(SelectorsTest, GlobalListOpensOnAPressAndAChosenRowRestoresThatPreset) {
  ASSERT_EQ(plug->preset_global, 13);
  EXPECT_EQ(global->GetCurrent(), 13);
  // With no list open, the overlay has no parameter and no point hits it.
  EXPECT_EQ(overlay->ParamIdx(), -1);
  EXPECT_FALSE(overlay->IsHit(5, 5));

  Open(global);
  EXPECT_TRUE(global->IsOpen());
  EXPECT_TRUE(overlay->IsActive());
  EXPECT_TRUE(graphics->CanHandleMouseOver());
  EXPECT_EQ(global->GetHighlightedRow(), -1);
  // When open, the rectangle reaches down to 507 (72 + 435), so it covers the rows below the face.
  EXPECT_EQ(*global->GetRECT(), IRECT(149, 32, 443, 72 + 435));
  EXPECT_EQ(*global->GetTargetRECT(), *global->GetRECT());
  // Every point now belongs to the overlay.
  EXPECT_EQ(graphics->GetControl(editor->ControlAt(5, 540)), overlay);

  editor->Hover(300, PresetRowY(4));
  EXPECT_EQ(global->GetHighlightedRow(), 4);
  // Row 4's highlight spans y 190 to 220 (70 + 4 * 30, plus one row of 30) and x 154 to 448, inset
  // by 5 from the list's edges.
  EXPECT_EQ(global->GetHighlightRECT(), IRECT(154, 190, 448, 220));
  editor->Click(300, PresetRowY(4));

  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(*global->GetRECT(), IRECT(149, 32, 443, 72));
  EXPECT_EQ(global->GetCurrent(), 4);
  EXPECT_EQ(ParamInt(kUIPreset), 4);
  EXPECT_EQ(plug->preset_global, 4);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 4);
  // Factory preset 4 ("EVENING CUP OF TEA"): 6 voices, volume 60; the polyphony list follows.
  EXPECT_EQ(ParamInt(kPolyphony), 6);
  EXPECT_EQ(plug->polyphony, 6);
  EXPECT_EQ(ParamInt(kVolumeControl), 60);
  // 6 voices map to row 3, as the RowForVoices table further down shows.
  EXPECT_EQ(polyphony->GetCurrent(), 3);
  // The choice reached the host as a value.
  EXPECT_NE(HostLog(kUIPreset).find('v'), std::string::npos);
}

TEST_F(SelectorsTest, VelocityRowAppliesItsCurveAndTheNeckListFollowsTheEngineUnattached) {
  Open(velocity);
  ASSERT_TRUE(velocity->IsOpen());
  editor->Click(600, PresetRowY(0));
  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(ParamInt(kVelocityPreset), 0);
  EXPECT_EQ(plug->preset_velocity, 0);
  EXPECT_EQ(velocity->GetCurrent(), 0);
  // Row 0's curve sets every velocity map entry to 1.0 and the gain to 0.75.
  for (double v : plug->velocity_map) EXPECT_EQ(v, 1.0);
  EXPECT_EQ(plug->gain, 0.75);

  // Never attached, yet it hands its value to the plug-in.
  ASSERT_EQ(neck->GetGUI(), nullptr);
  // The plug-in's setter moves the unattached list and hands its value on in a single begin,
  // value, end gesture.
  plug->SelectNeckPreset(2);
  EXPECT_EQ(neck->GetCurrent(), 2);
  EXPECT_EQ(ParamInt(kNeckPreset), 2);
  EXPECT_EQ(HostLog(kNeckPreset), "bve");
}

// While the host transport runs, the global list refuses to open; after it stops, the same press
// opens it.
TEST_F(SelectorsTest, GlobalListDoesNotOpenWhileTheHostPlays) {
  plug->OnHostTransportStarted();
  Open(global);
  EXPECT_TRUE(NothingOpen());
  plug->OnHostTransportStopped();
  Open(global);
  EXPECT_TRUE(global->IsOpen());
}

TEST_F(SelectorsTest, TransportStartingWhileOpenIgnoresClicksUntilTheFirstClickAfterItStops) {
  Open(global);
  ASSERT_TRUE(global->IsOpen());
  // The transport starts with the list already open; every click, Esc and CloseOverlays after that
  // is ignored, and the preset stays at 13.
  plug->OnHostTransportStarted();
  editor->Click(300, PresetRowY(2));
  editor->Click(1000, 300);
  editor->Key(27);
  plug->CloseOverlays();
  EXPECT_TRUE(global->IsOpen());
  EXPECT_TRUE(overlay->IsActive());
  EXPECT_EQ(ParamInt(kUIPreset), 13);
  EXPECT_EQ(plug->preset_global, 13);

  plug->OnHostTransportStopped();
  // The first click after the stop is handled as usual and picks row 2.
  editor->Click(300, PresetRowY(2));
  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(ParamInt(kUIPreset), 2);
  EXPECT_EQ(plug->preset_global, 2);
}

TEST_F(SelectorsTest, EscAndClicksOffTheRowsCloseWithoutAChoice) {
  struct row {
    const char* what;
    IvandrilDropDownControl* control;
    int param;
    std::function<void()> close;
  };
  // Builds a closure for a click at one point, so every row has the same kind of close action.
  auto click = [this](int x, int y) { return [this, x, y] { editor->Click(x, y); }; };
  // y 69 is just above row 0 at 70; 496 is below the rows but inside the open rectangle; 490 = 70
  // + 14 * 30 is the first y past row 13; x 153 and 449 fall just outside the highlight span of
  // 154 to 448; y 230 = 134 + 4 * 24 would be row 4 of picking, which only has rows 0 to 3; and y
  // 133 is one pixel above the small lists' first row.
  const std::vector<row> rows = {
      {"Esc to the overlay", global, kUIPreset, [this] { editor->Key(27); }},
      {"CloseOverlays", global, kUIPreset, [this] { plug->CloseOverlays(); }},
      {"click far outside", global, kUIPreset, click(1000, 300)},
      {"click at y 69", global, kUIPreset, click(300, 69)},
      {"click at y 496", global, kUIPreset, click(300, 496)},
      {"click past the last row", global, kUIPreset, click(300, 70 + 14 * 30)},
      {"click left of the rows", global, kUIPreset, click(149 + 4, PresetRowY(3))},
      {"click right of the rows", global, kUIPreset, click(443 + 6, PresetRowY(3))},
      {"click on the closed face", velocity, kVelocityPreset, click(500, 50)},
      {"picking row 4 at y 230", picking, kPickingBehaviour, click(600, 230)},
      {"polyphony above the rows", polyphony, kPolyphony, click(800, 133)},
      {"bender Esc", bender, kPitchBenderBehaviour, [this] { editor->Key(27); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    IvandrilDropDownControl* c = r.control;
    // The parameter, current entry, preset and closed rectangle are saved before opening, so the
    // test can check that closing restores all of them.
    const double before = Param(r.param);
    const int current = c->GetCurrent(), preset = plug->preset_global;
    const IRECT closed = *c->GetRECT();
    Open(c);
    ASSERT_TRUE(c->IsOpen());
    // A row under the pointer beforehand does not count: the closing event decides.
    editor->Hover(c->GetRECT()->L + 20, c == picking || c == polyphony || c == bender ? SmallRowY(0) : PresetRowY(1));
    ASSERT_GE(c->GetHighlightedRow(), 0);
    // Cleared after the hover, so the host log covers only the closing event.
    plug->events.clear();
    r.close();
    EXPECT_TRUE(NothingOpen());
    EXPECT_EQ(*c->GetRECT(), closed);
    EXPECT_EQ(c->GetCurrent(), current);
    EXPECT_EQ(Param(r.param), before);
    EXPECT_EQ(plug->preset_global, preset);
    // No value reached the host.
    EXPECT_EQ(HostLog(r.param).find('v'), std::string::npos);
  }
  // With nothing open, Esc and CloseOverlays change nothing.
  plug->CloseOverlays();
  // Key returns false because nothing took the Esc.
  EXPECT_FALSE(editor->Key(27));
  EXPECT_TRUE(NothingOpen());
}

TEST_F(SelectorsTest, ChoosingTheCurrentRowStillReachesThePresetEngineButChangesNoSetting) {
  // Preset selector: the entry is handed on even though it is shown already.
  plug->preset_selector = recorder;
  editor->Click(FaceX(recorder), FaceY(recorder));
  ASSERT_TRUE(recorder->IsOpen());
  plug->events.clear();
  // PresetRowY(13) = 475, the row the recorder already shows; it is still handed on, yet the host
  // hears no value.
  editor->Click(1000, PresetRowY(13));
  EXPECT_EQ(recorder->chosen, std::vector<int>{13});
  EXPECT_EQ(HostLog(kUIPreset).find('v'), std::string::npos);
  editor->Click(FaceX(recorder), FaceY(recorder));
  editor->Click(1000, PresetRowY(5));
  EXPECT_EQ(recorder->chosen, (std::vector<int>{13, 5}));
  EXPECT_EQ(recorder->GetCurrent(), 5);
  // Closing without a row hands nothing on.
  editor->Click(FaceX(recorder), FaceY(recorder));
  editor->Key(27);
  EXPECT_EQ(recorder->chosen, (std::vector<int>{13, 5}));
  plug->preset_selector = global;

  // Setting selectors on a factory preset: the current row keeps the preset and the value.
  Open(global);
  editor->Click(300, PresetRowY(4));
  ASSERT_EQ(plug->preset_global, 4);
  struct row {
    IvandrilDropDownControl* control;
    int param;
  };
  for (const row& r :
       {row{polyphony, kPolyphony}, row{picking, kPickingBehaviour}, row{bender, kPitchBenderBehaviour}}) {
    SCOPED_TRACE(r.param);
    const double before = Param(r.param);
    Open(r.control);
    plug->events.clear();
    // Clicking a list's current row opens and closes a gesture ("be") with no value in it, so
    // preset 4 stays.
    editor->Click(r.control->GetRECT()->L + 20, SmallRowY(r.control->GetCurrent()));
    EXPECT_TRUE(NothingOpen());
    EXPECT_EQ(Param(r.param), before);
    EXPECT_EQ(plug->preset_global, 4);
    EXPECT_EQ(HostLog(r.param), "be");
    EXPECT_EQ(HostLog(kUIPreset), "");
  }
}

TEST_F(SelectorsTest, SettingRowsSetTheParameterInAHostGestureAndPolyphonyAndPickingLeaveThePreset) {
  struct row {
    const char* what;
    IvandrilDropDownControl* control;
    int row, param;
    double plain;
    bool custom;
    bool drag;  // one press-drag-release gesture instead of two clicks
    std::function<int()> engine;
  };
  // Each lambda reads the engine's own copy of its setting.
  auto voices = [this] { return plug->polyphony; };
  auto picks = [this] { return plug->picking_behaviour; };
  auto bends = [this] { return plug->bender_behaviour; };
  // Polyphony and picking rows switch the preset to custom (13), while bender rows keep preset 4;
  // the dragged rows use a single press-drag-release, and the others open and then click.
  const row rows[] = {
      {"polyphony row 1", polyphony, 1, kPolyphony, 2, true, false, voices},
      {"polyphony row 0 dragged", polyphony, 0, kPolyphony, 1, true, true, voices},
      {"picking row 2", picking, 2, kPickingBehaviour, 2, true, false, picks},
      {"picking row 3 dragged", picking, 3, kPickingBehaviour, 3, true, true, picks},
      {"bender row 0", bender, 0, kPitchBenderBehaviour, 0, false, false, bends},
      {"bender row 1 dragged", bender, 1, kPitchBenderBehaviour, 1, false, true, bends},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts from factory preset 4, so a switch to the custom entry 13 shows up.
    Open(global);
    editor->Click(300, PresetRowY(4));
    ASSERT_EQ(plug->preset_global, 4);
    IvandrilDropDownControl* c = r.control;
    plug->events.clear();
    const int x = c->GetRECT()->L + 20;
    if (r.drag) {
      editor->Press(FaceX(c), FaceY(c));
      ASSERT_TRUE(c->IsOpen());
      // The drag first passes 30 pixels above the target row and then moves onto it; only the
      // release picks the row.
      editor->Drag(x, SmallRowY(r.row) - 30);
      editor->Drag(x, SmallRowY(r.row));
      editor->Release(x, SmallRowY(r.row));
    } else {
      Open(c);
      editor->Hover(x, SmallRowY(r.row));
      editor->Click(x, SmallRowY(r.row));
    }
    EXPECT_TRUE(NothingOpen());
    EXPECT_EQ(c->GetCurrent(), r.row);
    // Compared as near rather than equal because a value set from a normalised one may carry
    // rounding.
    EXPECT_NEAR(Param(r.param), r.plain, 1e-9);
    EXPECT_EQ(r.engine(), r.plain);
    IParam* p = plug->GetParam(r.param);
    // The control and the parameter agree on the normalised value.
    EXPECT_DOUBLE_EQ(c->GetValue(), p->GetNormalized());
    EXPECT_EQ(plug->preset_global, r.custom ? 13 : 4);
    EXPECT_EQ(ParamInt(kUIPreset), r.custom ? 13 : 4);
    EXPECT_EQ(global->GetCurrent(), r.custom ? 13 : 4);
    // The value reaches the host once, inside a gesture that begins first and ends last.
    const std::string log = HostLog(r.param);
    EXPECT_EQ(std::count(log.begin(), log.end(), 'v'), 1) << log;
    EXPECT_EQ(log.front(), 'b') << log;
    EXPECT_EQ(log.back(), 'e') << log;
    // Begins and ends balance, so every gesture that was opened was also closed.
    EXPECT_EQ(std::count(log.begin(), log.end(), 'b'), std::count(log.begin(), log.end(), 'e')) << log;
    EXPECT_LT(log.find('b'), log.find('v'));
  }
}

TEST_F(SelectorsTest, AltClickOpensOnlyTheSettingLists) {
  struct row {
    IvandrilDropDownControl* control;
    bool opens;
  };
  for (const row& r :
       {row{global, false}, row{velocity, false}, row{polyphony, true}, row{picking, true}, row{bender, true}}) {
    SCOPED_TRACE(r.control->ParamIdx());
    Open(r.control, IMouseMod(true, false, false, false, true));
    // Only the three setting lists open with this modifier; the two preset lists stay closed and
    // leave the overlay inactive.
    EXPECT_EQ(r.control->IsOpen(), r.opens);
    EXPECT_EQ(overlay->IsActive(), r.opens);
    editor->Key(27);
    EXPECT_TRUE(NothingOpen());
  }
}

TEST_F(SelectorsTest, PressDragReleasePicksAPresetInOneGestureAndAReleaseOffTheRowsKeepsTheListOpen) {
  // The point 200, 50 lies on the global face (x 149 to 443, y 32 to 72), so the press alone opens
  // the list.
  editor->Press(200, 50);
  ASSERT_TRUE(global->IsOpen());
  editor->Drag(300, PresetRowY(1));
  editor->Drag(300, PresetRowY(2));
  EXPECT_EQ(global->GetHighlightedRow(), 2);
  // Releasing on row 2 picks it, so the whole pick happens inside one host gesture.
  editor->Release(300, PresetRowY(2));
  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(plug->preset_global, 2);
  EXPECT_EQ(ParamInt(kUIPreset), 2);
  const std::string log = HostLog(kUIPreset);
  EXPECT_EQ(log.front(), 'b');
  EXPECT_EQ(log.back(), 'e');

  // The release at y 60 is above row 0's top at 70, still on the face, so the list stays open for
  // a later click.
  editor->Press(200, 50);
  editor->Drag(300, 60);
  editor->Release(300, 60);
  EXPECT_TRUE(global->IsOpen());
  editor->Hover(300, PresetRowY(6));
  EXPECT_EQ(global->GetHighlightedRow(), 6);
  editor->Click(300, PresetRowY(6));
  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(plug->preset_global, 6);
}

TEST_F(SelectorsTest, PaintedEditorShowsTheOpenListAndTheCurrentEntryWhenClosed) {
  struct row {
    const char* what;
    IvandrilDropDownControl* control;
    int current;
    int hover;  // a row clear of the drop bitmap's centre
    int dropOffset;
    int inset, firstRow, rowHeight;
  };
  // For each list: the entry shown when closed, a row to hover, how far below the top the drop
  // bitmap starts, the move bitmap's inset, the first row's y and the row height.
  const row rows[] = {
      {"presets", global, 13, 4, 18, 5, 70, 30},          {"presetsv", velocity, 3, 2, 16, 5, 70, 30},
      {"polyphony", polyphony, 7, 5, 10, 3, 134, 24},     {"picking", picking, 0, 3, 10, 3, 134, 24},
      {"bender_behaviour", bender, 1, 1, 10, 3, 134, 24},
  };
  // root comes from the fixture; every snapshot rewrites this same file.
  const std::string png = root + "selectors.png";
  rgba_image shot;
  // Reads the decoded shot row by row, at index y * width + x.
  auto tag = [&](int x, int y) {
    const IColor c = IColor::FromARGB(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  };
  // Each snapshot ticks the editor, writes the painted editor as a PNG and decodes it afresh; shot
  // is reset first so a failed decode keeps nothing from the previous one.
  auto snapshot = [&] {
    editor->Tick();
    ASSERT_TRUE(editor->WritePNG(png));
    shot = rgba_image();
    ASSERT_TRUE(png_io::DecodeFile(png, shot));
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    IvandrilDropDownControl* c = r.control;
    const bitmaps::BitmapInfo* drop = bitmaps::find(std::string(r.what) + "_drop");
    const bitmaps::BitmapInfo* move = bitmaps::find(std::string(r.what) + "_move");
    ASSERT_NE(drop, nullptr);
    ASSERT_NE(move, nullptr);
    // The centre of the drop bitmap: x counted from L + 1, and y from T plus the list's drop
    // offset.
    const int dropX = c->GetRECT()->L + 1 + drop->width / 2, dropY = c->GetRECT()->T + r.dropOffset + drop->height / 2;
    // The height of one frame of the move bitmap: its total height divided by the frame count.
    const int moveH = move->height / move->frames;
    const int moveX = c->GetRECT()->L + r.inset + move->width / 2;
    // For presets hovering row 4, this is 70 + 4 * 30 plus half a frame height.
    const int moveY = r.firstRow + r.hover * r.rowHeight + moveH / 2;

    snapshot();
    EXPECT_EQ(tag(FaceX(c), FaceY(c)), frame_tag(r.current));
    EXPECT_NE(tag(dropX, dropY), bitmaps::name_tag(drop->name));

    Open(c);
    snapshot();
    EXPECT_EQ(tag(FaceX(c), FaceY(c)), frame_tag(r.current));
    EXPECT_EQ(tag(dropX, dropY), bitmaps::name_tag(drop->name));

    // The hover sits 2 pixels inside the row's top, so the move frame is drawn for that row.
    editor->Hover(c->GetRECT()->L + 20, r.firstRow + r.hover * r.rowHeight + 2);
    snapshot();
    EXPECT_EQ(tag(moveX, moveY), frame_tag(r.hover));
    EXPECT_EQ(tag(dropX, dropY), bitmaps::name_tag(drop->name));

    // Esc closes the list; the face keeps the current frame, and the drop and move pictures
    // disappear.
    editor->Key(27);
    snapshot();
    EXPECT_EQ(tag(FaceX(c), FaceY(c)), frame_tag(r.current));
    EXPECT_NE(tag(dropX, dropY), bitmaps::name_tag(drop->name));
    EXPECT_NE(tag(moveX, moveY), frame_tag(r.hover));
    // Where the list was, the background is back.
    EXPECT_EQ(shot.pixels[size_t(dropY) * 1250 + size_t(dropX)],
              bg.mData->pixels[size_t(dropY) * 1250 + size_t(dropX)]);
  }
  // A choice shows on the closed face.
  Open(polyphony);
  // Picking polyphony row 2 at y 194 puts frame 2 on the face.
  editor->Click(800, SmallRowY(2));
  snapshot();
  EXPECT_EQ(tag(FaceX(polyphony), FaceY(polyphony)), frame_tag(2));
}

TEST_F(SelectorsTest, PlugInSideSettersShowTheEntryWithoutHandingItBack) {
  struct row {
    int voices, shownRow;
  };
  // Voices map to rows in bands: 1 gives 0, 2 gives 1, 3 to 5 give 2, 6 to 9 give 3, 10 to 19 give
  // 4, 20 to 29 give 5, 30 to 63 give 6 and 64 gives 7; 0 and 65, outside 1 to 64, give -1.
  const row rows[] = {{1, 0},  {2, 1},  {3, 2},  {5, 2},  {6, 3},  {9, 3},  {10, 4}, {19, 4},
                      {20, 5}, {29, 5}, {30, 6}, {63, 6}, {64, 7}, {0, -1}, {65, -1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.voices);
    EXPECT_EQ(IvandrilPolyphonyControl::RowForVoices(r.voices), r.shownRow);
  }

  // A host sets 25 voices: the list shows 20 and the parameter keeps 25; the host is not told back.
  IParam* poly = plug->GetParam(kPolyphony);
  // 25 voices fall in the 20-to-29 band, so the list shows row 5 while the parameter and the
  // engine keep 25.
  poly->Set(25);
  plug->OnParamChange(kPolyphony);
  EXPECT_EQ(polyphony->GetCurrent(), 5);
  EXPECT_EQ(poly->Value(), 25);
  EXPECT_EQ(plug->polyphony, 25);
  EXPECT_DOUBLE_EQ(polyphony->GetValue(), poly->GetNormalized());
  // 70 falls in no band, so the list keeps row 5.
  polyphony->SetPolyphony(70);
  EXPECT_EQ(polyphony->GetCurrent(), 5);

  plug->GetParam(kPickingBehaviour)->Set(2);
  plug->OnParamChange(kPickingBehaviour);
  EXPECT_EQ(picking->GetCurrent(), 2);
  // -1 and 4 are out of range for the four picking rows, so row 2 stays.
  picking->SetSelection(-1);
  picking->SetSelection(4);
  EXPECT_EQ(picking->GetCurrent(), 2);
  plug->GetParam(kPitchBenderBehaviour)->Set(0);
  plug->OnParamChange(kPitchBenderBehaviour);
  EXPECT_EQ(bender->GetCurrent(), 0);
  // None of these setters told the host anything.
  EXPECT_TRUE(plug->events.empty());

  // A host program change moves the global list, whose value the kit sets again.
  ASSERT_TRUE(plug->RestorePreset(6));
  EXPECT_EQ(global->GetCurrent(), 6);
  EXPECT_EQ(ParamInt(kUIPreset), 6);
  // 14 entries give 13 steps, so entry 6 has the value 6 / 13 ≈ 0.4615.
  EXPECT_DOUBLE_EQ(global->GetValue(), 6.0 / 13);
  // 14 is past the last entry, 13, so the list keeps 6.
  global->SetIndex(14);
  EXPECT_EQ(global->GetCurrent(), 6);
  // A tick paints the face with frame 6.
  editor->Tick();
  EXPECT_EQ(TagOnScreen(FaceX(global), FaceY(global)), frame_tag(6));
}

}  // namespace
