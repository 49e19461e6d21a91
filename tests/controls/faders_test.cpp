// The faders in an editor with the committed bitmaps, placed as the editor places them and
// driven through a plug-in object with a small instrument: the bender's semitone bands and
// handle places, the harmonic-mix pair with its partner hand-over and host gestures, the neck
// drag with its single note-map rebuild, fine tune, the velocity faders and their presets, and
// the lit handle.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IGraphics.h"
#include "IvandrilBenderIntervalControl.h"
#include "IvandrilEQControl.h"
#include "IvandrilFaderControl.h"
#include "IvandrilFineTuneControl.h"
#include "IvandrilNeckControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "parameter_table.h"

namespace {

using event = IPlugRecording::event;

uint16_t tag_at(headless_editor& ed, int x, int y) {
  const IColor c = ed.Pixel(x, y);
  return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
}
uint16_t frame_tag(const char* name, int frame) { return bitmaps::centre_tag(*bitmaps::find(name), frame); }
uint16_t name_tag(const char* name) { return bitmaps::name_tag(name); }

// Shows the velocity preset and hands a changed entry to the plug-in, as the editor's selector does.
class velocity_selector_stub : public preset_selector_face {
 public:
  velocity_selector_stub(IPlugBase* plug, int shown) : plug(plug), shown(shown) {}
  void SetIndex(int index) override {
    calls.push_back(index);
    if (index == shown) return;
    shown = index;
    plug->SetParameterFromGUI(kVelocityPreset, index / 7.0);
  }
  IPlugBase* plug;
  int shown;
  std::vector<int> calls;
};

// Counts the note-map rebuilds that reach the end: each one points the dots at the new map.
class rebuild_counter : public note_table_link {
 public:
  void MarkForRedraw() override { ++rebuilds; }
  int rebuilds = 0;
};

// Layout places.
constexpr int kEqX[10] = {972, 995, 1018, 1040, 1063, 1085, 1108, 1131, 1154, 1177};  // Velocity Map 0..9
constexpr int kEqY = 163, kEqTrack = 119, kEqHandleH = 38;
constexpr int kNeckY[5] = {256, 221, 186, 151, 116};  // strings 5..1, parameters 4..8
constexpr int kHarmonicX = 104, kHarmonicY = 116;
constexpr int kGainX = 1203, kGainY = 168;

class FadersTest : public EditorTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    MakePlayingEditor();
    ASSERT_FALSE(HasFatalFailure());
    auto load = [&](int id, const char* name, int frames = 1) {
      IBitmap b = graphics->LoadIBitmap(id, (std::string("resources/img/") + name + ".png").c_str(), frames);
      EXPECT_NE(b.mData, nullptr) << name;
      return b;
    };
    const IBitmap handle = load(7120, "handle"), numbers = load(7119, "handle_horizontal", 101);
    const IBitmap yellow = load(7121, "light_yellow"), cian = load(7122, "light_cian");
    const IBitmap darkUp = load(7137, "light_dark_up");
    const IBitmap knobFine = load(7128, "knob_fine"), knobFineNumbers = load(7132, "knob_fine_numbers", 101);
    const IBitmap gainSlider = load(7126, "gain_slider");
    const IBitmap eq = load(7125, "eq_slider"), eqLight = load(7185, "eq_slider_light");
    const IBitmap grayNumbers = load(7129, "gray_numbers", 101);
    const IBitmap handleV = load(7123, "handle_v"), handleVertical = load(7124, "handle_vertical", 101);

    bender = new IvandrilBenderIntervalControl(plug.get(), plug.get(), 47, 111, 184, kPitchBenderInterval, handle,
                                               numbers, yellow, darkUp, 58, 312, true);
    graphics->AttachControl(bender);
    minMix = new IvandrilFaderControl(plug.get(), plug.get(), kHarmonicX, kHarmonicY, 184, kMinHarmonicMix, handle,
                                      handle, numbers, IBitmap(), IBitmap(), IFaderControl::kVertical, true, false,
                                      0, 0, -1, 0.85, nullptr, 0, 0, true, false, 0, 0);
    graphics->AttachControl(minMix);
    maxMix = new IvandrilFaderControl(plug.get(), plug.get(), kHarmonicX, kHarmonicY, 184, kMaxHarmonicMix, handle,
                                      handle, numbers, cian, darkUp, IFaderControl::kVertical, true, true, 115, 297,
                                      0.15, 1000, minMix, 0, -6, true, false, 0, 0);
    graphics->AttachControl(maxMix);
    fineTune = new IvandrilFineTuneControl(plug.get(), plug.get(), 891, 264, 122, kFineTune, knobFine,
                                           knobFineNumbers, 50);
    graphics->AttachControl(fineTune);
    gain = new IvandrilFaderControl(plug.get(), plug.get(), kGainX, kGainY, 100, kGain, gainSlider, gainSlider,
                                    numbers, IBitmap(), IBitmap(), IFaderControl::kVertical, false, false, 0, 0, 0, 0,
                                    nullptr, 0, 0, false, true, 0, 0);
    graphics->AttachControl(gain);
    for (int k = 9; k >= 0; --k) {
      eqs[k] = new IvandrilEQControl(plug.get(), plug.get(), kEqX[k], kEqY, kEqTrack, kVelocityMap0 + k, eq, eqLight,
                                     numbers, IBitmap(), IBitmap(), kEqX[k] + 2, 0, 0, 0, grayNumbers, 0);
      graphics->AttachControl(eqs[k]);
    }
    for (int s = 5; s >= 1; --s) {
      necks[s] = new IvandrilNeckControl(plug.get(), plug.get(), 150, kNeckY[5 - s], 300, kNeckPosition5 + 5 - s,
                                         handleV, handleVertical, s, 8.0, 4, true);
      graphics->AttachControl(necks[s]);
    }

    plug->min_harmonic_fader = minMix;
    plug->max_harmonic_fader = maxMix;
    plug->min_harmonic_window = minMix;
    plug->max_harmonic_window = maxMix;
    plug->gain_fader = gain;
    for (int k = 0; k < 10; ++k) plug->velocity_faders[k] = eqs[k];
    selector = std::make_unique<velocity_selector_stub>(plug.get(), plug->preset_velocity);
    plug->velocity_preset_selector = selector.get();
    plug->dots_control = &counter;

    // Opening the editor: every control shows its parameter.
    for (int i = 0; i < plug->NParams(); ++i)
      graphics->SetParameterFromPlug(i, plug->GetParam(i)->GetNormalized(), true);
    editor = std::make_unique<headless_editor>(graphics.get());
    ASSERT_FALSE(plug->note_map_stale);
    plug->events.clear();
  }
  void TearDown() override {
    if (plug) {
      plug->min_harmonic_fader = plug->max_harmonic_fader = nullptr;
      plug->min_harmonic_window = plug->max_harmonic_window = nullptr;
      plug->gain_fader = nullptr;
      for (auto& f : plug->velocity_faders) f = nullptr;
      plug->velocity_preset_selector = nullptr;
      plug->dots_control = nullptr;
    }
    DropEditor();
    PluginTest::TearDown();
  }

  double Param(int idx) { return plug->GetParam(idx)->Value(); }
  // A change as a host makes it.
  void HostSet(int idx, double value) {
    plug->GetParam(idx)->Set(value);
    plug->OnParamChange(idx);
    graphics->SetParameterFromPlug(idx, plug->GetParam(idx)->GetNormalized(), true);
  }
  void Render() {
    std::vector<double> left(64), right(64);
    double* outs[2] = {left.data(), right.data()};
    plug->ProcessDoubleReplacing(nullptr, outs, 64);
  }
  void MidiNote(int note, int velocity) {
    IMidiMsg m(0, velocity ? 0x90 : 0x80, uint8_t(note), uint8_t(velocity));
    plug->ProcessMidiMsg(&m);
  }
  int SoundingVoices() const {
    int n = 0;
    for (const engine_voice& v : plug->voices) n += v.active;
    return n;
  }
  bool HasEvent(event::kind what, int idx) const {
    for (const event& e : plug->events)
      if (e.what == what && e.idx == idx) return true;
    return false;
  }
  // The value events the host got, parameter indexes in order.
  std::vector<int> ValueEvents() const {
    std::vector<int> out;
    for (const event& e : plug->events)
      if (e.what == event::value) out.push_back(e.idx);
    return out;
  }
  // Top of a vertical handle of height h on a track at top with this length, at value v.
  static int HandleTop(int top, int len, int h, double v) { return top + int((len - h) * (1.0 - v)); }
  // A y that a vertical fader reads as v.
  static int YFor(int top, int len, int h, double v) { return top + h / 2 + int((len - h) * (1.0 - v) + 0.5); }

  std::unique_ptr<velocity_selector_stub> selector;
  rebuild_counter counter;
  IvandrilBenderIntervalControl* bender = nullptr;
  IvandrilFaderControl *minMix = nullptr, *maxMix = nullptr, *gain = nullptr;
  IvandrilFineTuneControl* fineTune = nullptr;
  IvandrilEQControl* eqs[10] = {};
  IvandrilNeckControl* necks[6] = {};
};

// ---- bender interval ----

TEST_F(FadersTest, BenderTrackGivesTheSemitoneOfItsBand) {
  struct row {
    int y;
    int semitones;
    IMouseMod mod;
  };
  const row rows[] = {
      {121, 12, IMouseMod(true)}, {111, 12, IMouseMod(true)}, {122, 11, IMouseMod(true)}, {200, 6, IMouseMod(true)},
      {214, 6, IMouseMod(true)},  {215, 5, IMouseMod(true)},  {276, 2, IMouseMod(true)},  {277, 1, IMouseMod(true)},
      {290, 1, IMouseMod(true)},  {293, 1, IMouseMod(true)},
      // The right button moves it as the left one does, and opens no value box.
      {160, 9, IMouseMod(false, true)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.y);
    editor->Click(60, r.y, r.mod);
    EXPECT_FALSE(editor->TextEntryOpen());
    EXPECT_EQ(plug->GetParam(kPitchBenderInterval)->Int(), r.semitones);
    EXPECT_EQ(plug->bend_interval, r.semitones);
  }
  // Alt-click: back to 2 wherever it lands.
  editor->Click(60, 121, IMouseMod(true, false, false, false, true));
  EXPECT_EQ(Param(kPitchBenderInterval), 2);
  EXPECT_EQ(plug->bend_interval, 2);
}

TEST_F(FadersTest, BenderHandleAndBarsSitWhereTheTableSays) {
  const int tops[13] = {0, 282, 266, 250, 235, 219, 204, 188, 173, 157, 142, 126, 111};
  for (int p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    HostSet(kPitchBenderInterval, p);
    editor->PaintAll();
    // The number handle shows p at its place, and is nowhere one handle higher.
    EXPECT_EQ(tag_at(*editor, 47 + 15, tops[p] + 6), frame_tag("handle_horizontal", p));
    EXPECT_NE(tag_at(*editor, 47 + 15, tops[p] + 6 - 13), frame_tag("handle_horizontal", p));
  }
  // The lit bar shows below the handle down to 312, the dark bar above it.
  editor->PaintAll();  // 12 semitones: handle at 111..124
  EXPECT_EQ(tag_at(*editor, 58 + 4, 117 + 90), name_tag("light_yellow"));
  HostSet(kPitchBenderInterval, 1);  // handle at 282..295: the dark bar covers the lit one
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, 58 + 4, 117 + 92), name_tag("light_dark_up"));
}

// ---- harmonic-mix pair ----

TEST_F(FadersTest, HarmonicPairClickBelowMaxWindowMovesMinAndTheDragFollows) {
  // Max lies on top: the track is Max's.
  EXPECT_EQ(graphics->GetControl(editor->ControlAt(kHarmonicX + 10, 200)), maxMix);

  // 290 reads 0.0175, more than 0.07 below Max's window (0.15): Min takes it.
  editor->Press(kHarmonicX + 10, 290);
  EXPECT_FALSE(maxMix->DraggingItself());
  EXPECT_TRUE(minMix->DraggingItself());
  EXPECT_NEAR(Param(kMinHarmonicMix), 100 * (1 - 168 / 171.0), 1e-9);
  EXPECT_EQ(Param(kMaxHarmonicMix), 100);
  editor->Drag(kHarmonicX + 10, 250);
  EXPECT_NEAR(Param(kMinHarmonicMix), 100 * (1 - 128 / 171.0), 1e-9);
  EXPECT_EQ(Param(kMaxHarmonicMix), 100);
  editor->Release(kHarmonicX + 10, 250);
  EXPECT_FALSE(minMix->DraggingItself());
  EXPECT_NEAR(plug->mod_min, 0.25, 1e-12);
  // Min's value moved the bottom of Max's window with the parameter's limit.
  EXPECT_NEAR(maxMix->WindowLow(), 0.40, 1e-12);
  EXPECT_NEAR(plug->GetParam(kMaxHarmonicMix)->NormalizedLower(), 0.40, 1e-12);

  // Host gestures: both parameters began first and ended last, Min's value went out, Max's not.
  ASSERT_GE(plug->events.size(), 4u);
  const auto& ev = plug->events;
  EXPECT_EQ(ev[0].what, event::begin_edit);
  EXPECT_EQ(ev[0].idx, kMaxHarmonicMix);
  EXPECT_EQ(ev[1].what, event::begin_edit);
  EXPECT_EQ(ev[1].idx, kMinHarmonicMix);
  EXPECT_EQ(ev[ev.size() - 2].what, event::end_edit);
  EXPECT_EQ(ev[ev.size() - 2].idx, kMaxHarmonicMix);
  EXPECT_EQ(ev.back().what, event::end_edit);
  EXPECT_EQ(ev.back().idx, kMinHarmonicMix);
  EXPECT_TRUE(HasEvent(event::value, kMinHarmonicMix));
  EXPECT_FALSE(HasEvent(event::value, kMaxHarmonicMix));
}

TEST_F(FadersTest, HarmonicPairClickJustBelowMaxWindowIsMaxsAndMovesNothing) {
  // 275 reads 0.105: within 0.07 of Max's window, outside it.
  editor->Press(kHarmonicX + 10, 275);
  EXPECT_TRUE(maxMix->DraggingItself());
  EXPECT_EQ(Param(kMaxHarmonicMix), 100);
  EXPECT_EQ(Param(kMinHarmonicMix), 0);
  // The drag is Max's too.
  editor->Drag(kHarmonicX + 10, 200);
  EXPECT_NEAR(Param(kMaxHarmonicMix), 100 * (1 - 78 / 171.0), 1e-9);
  EXPECT_EQ(Param(kMinHarmonicMix), 0);
  editor->Release(kHarmonicX + 10, 200);
  EXPECT_FALSE(HasEvent(event::value, kMinHarmonicMix));
  EXPECT_TRUE(HasEvent(event::begin_edit, kMinHarmonicMix));
  EXPECT_TRUE(HasEvent(event::end_edit, kMinHarmonicMix));
  // Max's value moved the top of Min's window.
  EXPECT_NEAR(minMix->WindowHigh(), (std::lround(Param(kMaxHarmonicMix)) - 15) / 100.0, 1e-12);
}

TEST_F(FadersTest, AltClickOnMaxResetsBothHarmonicMixParameters) {
  HostSet(kMinHarmonicMix, 30);
  HostSet(kMaxHarmonicMix, 60);
  ASSERT_EQ(Param(kMinHarmonicMix), 30);
  ASSERT_EQ(Param(kMaxHarmonicMix), 60);
  plug->events.clear();
  editor->Click(kHarmonicX + 10, 200, IMouseMod(true, false, false, false, true));
  EXPECT_EQ(Param(kMinHarmonicMix), 0);
  EXPECT_EQ(Param(kMaxHarmonicMix), 100);
  EXPECT_EQ(plug->mod_min, 0);
  EXPECT_EQ(plug->mod_max, 1);
  const std::vector<int> values = ValueEvents();
  EXPECT_EQ(values, (std::vector<int>{kMinHarmonicMix, kMaxHarmonicMix}));
  ASSERT_GE(plug->events.size(), 4u);
  EXPECT_EQ(plug->events[0].idx, kMaxHarmonicMix);
  EXPECT_EQ(plug->events[1].idx, kMinHarmonicMix);
  EXPECT_EQ(plug->events.back().what, event::end_edit);
}

TEST_F(FadersTest, MaxWindowBarsFollowTheHandle) {
  // At 100 the dark bar ends above 123 and the lit bar shows down to its window's bottom (287).
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, 115 + 4, 122 + 90), name_tag("light_cian"));
  EXPECT_EQ(tag_at(*editor, kHarmonicX + 15, kHarmonicY + 6), frame_tag("handle_horizontal", 100));
  // At 30 the dark bar reaches 6 above the handle's bottom.
  HostSet(kMaxHarmonicMix, 30);
  editor->PaintAll();
  const int top = HandleTop(kHarmonicY, 184, 13, 0.3);
  EXPECT_EQ(tag_at(*editor, 115 + 4, 116 + 92), name_tag("light_dark_up"));
  EXPECT_EQ(tag_at(*editor, kHarmonicX + 15, top + 6), frame_tag("handle_horizontal", 30));
}

// ---- neck ----

TEST_F(FadersTest, NeckDragToTheEndGivesEightWithOneRebuildOnRelease) {
  IvandrilNeckControl* neck = necks[3];  // "Neck Play Position 3", neck_fret entry 3
  const int y = kNeckY[2] + 10;
  ASSERT_EQ(plug->neck_fret[3], 0);
  editor->Press(156, y);
  EXPECT_TRUE(plug->neck_drag_active);
  EXPECT_EQ(neck->RememberedPosition(), 0);
  editor->Drag(300, y);
  EXPECT_EQ(Param(kNeckPosition3), 4);
  editor->Drag(700, y);
  EXPECT_EQ(Param(kNeckPosition3), 8);
  // Note-ons wait while a neck handle is held.
  MidiNote(40, 100);
  Render();
  EXPECT_EQ(SoundingVoices(), 0);

  const int before = counter.rebuilds;
  editor->Release(700, y);
  EXPECT_EQ(counter.rebuilds - before, 1);
  EXPECT_FALSE(plug->neck_drag_active);
  EXPECT_FALSE(plug->neck_changed);
  EXPECT_FALSE(plug->note_map_stale);
  EXPECT_EQ(plug->neck_fret[3], 8);
  EXPECT_EQ(Param(kNeckPosition3), 8);

  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, 418 + 8, kNeckY[2] + 16), frame_tag("handle_vertical", 8));
  EXPECT_NE(tag_at(*editor, 150 + 8, kNeckY[2] + 16), frame_tag("handle_vertical", 0));
  // The other strings kept theirs.
  EXPECT_EQ(tag_at(*editor, 150 + 8, kNeckY[0] + 16), frame_tag("handle_vertical", 0));
}

TEST_F(FadersTest, NeckBandsAndHandlePlaces) {
  struct row {
    int x, position, left;
  };
  const row rows[] = {{150, 0, 150}, {184, 0, 150}, {185, 1, 198}, {259, 2, 235}, {300, 4, 304},
                      {357, 5, 335}, {388, 7, 392}, {412, 7, 392}, {413, 8, 418}, {449, 8, 418}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.x);
    editor->Click(r.x, kNeckY[4] + 5);
    EXPECT_EQ(plug->GetParam(kNeckPosition1)->Int(), r.position);
    EXPECT_EQ(plug->neck_fret[5], r.position);
    editor->PaintAll();
    EXPECT_EQ(tag_at(*editor, r.left + 8, kNeckY[4] + 16), frame_tag("handle_vertical", r.position));
  }
}

TEST_F(FadersTest, NeckReleaseWhereItStartedLeavesTheMapAlone) {
  // A click on the handle's own place: no change, no rebuild, nothing forced.
  const int before = counter.rebuilds;
  editor->Click(156, kNeckY[0] + 10);
  EXPECT_EQ(counter.rebuilds, before);
  EXPECT_FALSE(plug->neck_changed);
  EXPECT_FALSE(plug->neck_drag_active);

  // Away and back: the rebuilds of the drag left the map stale, so the release rebuilds it once.
  editor->Press(156, kNeckY[0] + 10);
  editor->Drag(300, kNeckY[0] + 10);
  editor->Drag(156, kNeckY[0] + 10);
  EXPECT_TRUE(plug->note_map_stale);
  const int mid = counter.rebuilds;
  editor->Release(156, kNeckY[0] + 10);
  EXPECT_EQ(counter.rebuilds - mid, 1);
  EXPECT_FALSE(plug->note_map_stale);
  EXPECT_FALSE(plug->neck_changed);
  EXPECT_EQ(plug->neck_fret[1], 0);
}

TEST_F(FadersTest, ClosingTheWindowDuringANeckDragEndsTheDrag) {
  editor->Press(156, kNeckY[1] + 10);
  editor->Drag(700, kNeckY[1] + 10);
  ASSERT_TRUE(plug->neck_drag_active);
  const int before = counter.rebuilds;
  editor->Close();  // the release never comes
  EXPECT_FALSE(plug->neck_drag_active);
  EXPECT_EQ(counter.rebuilds - before, 1);
  EXPECT_EQ(plug->neck_fret[2], 8);
  EXPECT_FALSE(plug->note_map_stale);
  // Notes play again, and a neck handle can be taken in the next editor.
  MidiNote(40, 100);
  Render();
  EXPECT_EQ(SoundingVoices(), 1);
  editor = std::make_unique<headless_editor>(graphics.get());
  editor->Press(156, kNeckY[1] + 10);
  EXPECT_TRUE(plug->neck_drag_active);
  editor->Release(156, kNeckY[1] + 10);
  EXPECT_FALSE(plug->neck_drag_active);
  EXPECT_EQ(plug->neck_fret[2], 0);
}

// ---- fine tune ----

TEST_F(FadersTest, FineTuneAltClickCentresAndDoubleClickRestoresTheOpeningValue) {
  editor->Click(900, 264 + 15, IMouseMod(false, true));  // right button, the top: +50
  EXPECT_EQ(Param(kFineTune), 50);
  EXPECT_EQ(plug->fine_tune, 50);
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, 891 + 15, 264 + 15), frame_tag("knob_fine_numbers", 100));

  editor->Click(900, 370, IMouseMod(true, false, false, false, true));
  EXPECT_EQ(fineTune->GetValue(), 0.5);
  EXPECT_EQ(Param(kFineTune), 0);
  EXPECT_EQ(plug->fine_tune, 0);

  editor->Click(900, 264 + 15 + 92);  // the bottom: -50
  EXPECT_EQ(Param(kFineTune), -50);
  editor->DoubleClick(900, 300);
  EXPECT_EQ(Param(kFineTune), 0);
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, 891 + 15, HandleTop(264, 122, 30, 0.5) + 15), frame_tag("knob_fine_numbers", 50));
}

// ---- velocity faders ----

TEST_F(FadersTest, OneClickOnAVelocityFaderKeepsTheNewValueEverywhere) {
  struct row {
    const char* what;
    int param;
    int x, top, len, handleH;
  };
  const row rows[] = {
      {"Velocity Map 4", kVelocityMap0 + 4, kEqX[4], kEqY, kEqTrack, kEqHandleH},
      {"Gain", kGain, kGainX, kGainY, 100, 24},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Another velocity preset than the custom one.
    HostSet(kVelocityPreset, 1);
    ASSERT_EQ(plug->preset_velocity, 1);
    ASSERT_EQ(Param(r.param), r.param == kGain ? 60 : 70);

    const int y = YFor(r.top, r.len, r.handleH, 0.44);
    // The pointer's value, taken to the whole number the engine keeps.
    const double want =
        std::lround(100 * (1 - double(y - r.top - r.handleH / 2) / (r.len - r.handleH)));
    editor->Click(r.x + 5, y);
    EXPECT_EQ(Param(r.param), want);
    EXPECT_EQ(r.param == kGain ? plug->gain : plug->velocity_map[4], want / 100);
    EXPECT_EQ(plug->preset_velocity, 7);
    EXPECT_EQ(Param(kVelocityPreset), 7);
    IControl* c = graphics->GetControl(editor->ControlAt(r.x + 5, y));
    EXPECT_EQ(c->GetValue(), want / 100);
    // The handle shows it.
    editor->PaintAll();
    const char* bitmap = r.param == kGain ? "gain_slider" : "eq_slider";
    const int w = bitmaps::find(bitmap)->width;
    EXPECT_EQ(tag_at(*editor, r.x + w / 2, HandleTop(r.top, r.len, r.handleH, want / 100) + r.handleH / 2),
              name_tag(bitmap));
    // The host was told the value that stays.
    double told = -1;
    for (const event& e : plug->events)
      if (e.what == event::value && e.idx == r.param) told = e.normalized;
    EXPECT_EQ(told, want / 100);

    // A saved state brings it back.
    ByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    std::unique_ptr<varnix> other = Make();
    ASSERT_GE(other->UnserializeState(chunk, 0), 0);
    other->OnParamReset();
    EXPECT_EQ(other->GetParam(r.param)->Value(), want);
    EXPECT_EQ(r.param == kGain ? other->gain : other->velocity_map[4], want / 100);
    EXPECT_EQ(other->preset_velocity, 7);
  }
}

TEST_F(FadersTest, GainReleaseMarksTheVelocityPresetCustomAndRefreshesTheFaders) {
  HostSet(kVelocityPreset, 2);  // gain 75
  plug->SelectPreset(4);
  HostSet(kVelocityPreset, 2);
  ASSERT_EQ(plug->preset_global, 4);
  ASSERT_EQ(plug->preset_velocity, 2);
  ASSERT_EQ(Param(kGain), 75);
  selector->calls.clear();
  plug->events.clear();

  // A click on the handle's own value changes nothing until the release.
  editor->Click(kGainX + 5, YFor(kGainY, 100, 24, 0.75));
  EXPECT_EQ(Param(kGain), 75);
  EXPECT_EQ(plug->preset_velocity, 7);
  EXPECT_EQ(selector->calls, (std::vector<int>{7}));
  EXPECT_EQ(Param(kVelocityPreset), 7);
  // Every velocity fader handed its value over again, unchanged.
  const std::vector<int> values = ValueEvents();
  for (int idx = kGain; idx <= kVelocityMap0 + 9; ++idx) {
    SCOPED_TRACE(idx);
    EXPECT_NE(std::find(values.begin(), values.end(), idx), values.end());
  }
  const double preset2[10] = {10, 20, 30, 40, 50, 60, 71, 80, 90, 100};
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(Param(kVelocityMap0 + k), preset2[k], 1e-9);
    EXPECT_NEAR(eqs[k]->GetValue(), preset2[k] / 100, 1e-12);
  }
  // The gain fader leaves the global preset alone.
  EXPECT_EQ(plug->preset_global, 4);
}

TEST_F(FadersTest, VelocityFaderReleaseOnlySwitchesTheGlobalPresetToCustom) {
  plug->SelectPreset(4);
  HostSet(kVelocityPreset, 2);
  ASSERT_EQ(plug->preset_global, 4);
  selector->calls.clear();
  plug->events.clear();

  // Velocity Map 9 at 100, clicked at the top: no value changes.
  editor->Click(kEqX[9] + 5, YFor(kEqY, kEqTrack, kEqHandleH, 1.0));
  EXPECT_EQ(Param(kVelocityMap0 + 9), 100);
  EXPECT_EQ(plug->preset_global, 13);
  EXPECT_EQ(plug->preset_velocity, 2);
  EXPECT_TRUE(selector->calls.empty());
  for (int idx = kGain; idx < kVelocityMap0 + 9; ++idx) EXPECT_FALSE(HasEvent(event::value, idx)) << idx;
}

TEST_F(FadersTest, VelocityStripShowsTheValueBesideTheHandle) {
  HostSet(kVelocityMap0 + 6, 100);
  HostSet(kVelocityMap0 + 2, 37);
  editor->PaintAll();
  struct row {
    int k, value;
  };
  for (const row r : {row{6, 100}, row{2, 37}, row{0, 12}}) {
    SCOPED_TRACE(r.k);
    const int bottom = kEqY + kEqHandleH + int((kEqTrack - kEqHandleH) * (1.0 - r.value / 100.0));
    const int left = kEqX[r.k] + 2 - (r.value == 100 ? 2 : 0);
    EXPECT_EQ(tag_at(*editor, left + 9, bottom - 9 + 7), frame_tag("gray_numbers", r.value));
  }
  // The lowest strip hangs below the track, inside the slider's rectangle.
  HostSet(kVelocityMap0 + 3, 0);
  EXPECT_EQ(eqs[3]->GetRECT()->B, kEqY + kEqTrack + 15);
  EXPECT_EQ(editor->Tick().B, kEqY + kEqTrack + 15);
  EXPECT_EQ(tag_at(*editor, kEqX[3] + 2 + 9, kEqY + kEqTrack - 9 + 7), frame_tag("gray_numbers", 0));
}

// ---- lit handle ----

TEST_F(FadersTest, LitHandleShowsWhileTheRenderHearsItsVelocityBand) {
  MidiNote(40, 100);  // band (100 x 9) / 127 = 7
  Render();
  ASSERT_EQ(SoundingVoices(), 1);
  EXPECT_TRUE(eqs[7]->Light());
  EXPECT_FALSE(eqs[6]->Light());
  // The light alone asks for no redraw.
  EXPECT_FALSE(eqs[7]->IsDirty());
  editor->PaintAll();
  const int centreY = HandleTop(kEqY, kEqTrack, kEqHandleH, 0.88) + 19;
  EXPECT_EQ(tag_at(*editor, kEqX[7] + 12, centreY), name_tag("eq_slider_light"));
  EXPECT_EQ(tag_at(*editor, kEqX[6] + 12, HandleTop(kEqY, kEqTrack, kEqHandleH, 0.8) + 19), name_tag("eq_slider"));
  eqs[7]->SetLight(false);
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, kEqX[7] + 12, centreY), name_tag("eq_slider"));
}

TEST_F(FadersTest, TheRenderLightsSlidersWhileTheEditorPaints) {
  MidiNote(40, 100);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int i = 0; i < 200; ++i) Render();
    done = true;
  });
  for (int i = 0; i < 200 && !done; ++i) editor->PaintAll();
  audio.join();
  editor->PaintAll();
  EXPECT_EQ(tag_at(*editor, kEqX[7] + 12, HandleTop(kEqY, kEqTrack, kEqHandleH, 0.88) + 19),
            name_tag("eq_slider_light"));
}

// ---- kit defaults switched off ----

TEST_F(FadersTest, WheelAndDoubleClickLeaveTheBaseFaderAlone) {
  HostSet(kMaxHarmonicMix, 60);
  editor->Wheel(kHarmonicX + 10, 200, 5);
  EXPECT_EQ(Param(kMaxHarmonicMix), 60);
  plug->events.clear();
  graphics->OnMouseDblClick(kHarmonicX + 10, 130, IMouseMod(true));
  editor->Release(kHarmonicX + 10, 130);
  EXPECT_EQ(Param(kMaxHarmonicMix), 60);
  EXPECT_TRUE(ValueEvents().empty());
}

}  // namespace
