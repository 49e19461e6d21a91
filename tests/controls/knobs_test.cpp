// The knobs and switches in an editor with the committed bitmaps, bound to a plug-in object:
// drags, clicks on the marks, resets, the switch to the custom preset on release, and the
// frames painted for each value.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilBendLastKnobControl.h"
#include "IvandrilBooleanBitmapControl.h"
#include "IvandrilKnobControl.h"
#include "IvandrilModLastKnobControl.h"
#include "IvandrilSustainKnobControl.h"
#include "editor_fixture.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "parameter_table.h"
#include "rgba_surface.h"

namespace {

constexpr int kCustomPreset = 13;

class KnobsTest : public EditorTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    MakeEditor();
    ASSERT_FALSE(HasFatalFailure());
    const IBitmap knob = Load(7101, "resources/img/knob.png", 101);
    const IBitmap sustain = Load(7115, "resources/img/sustain.png", 3);
    const IBitmap bendLast = Load(7117, "resources/img/bend_last.png", 5);
    const IBitmap modLast = Load(7118, "resources/img/mod_last.png", 5);
    const IBitmap pedal = Load(7151, "resources/img/reverse_pedal.png");
    const IBitmap animations = Load(7152, "resources/img/animations.png");
    vandril* engine = plug.get();
    // Place and parameter of the zone knobs are their own: the arguments given here are wrong
    // on purpose.
    graphics->AttachControl(sustainKnob = new IvandrilSustainKnobControl(plug.get(), engine, 0, 0, 99, sustain, 0, 0.5));
    graphics->AttachControl(pedalSwitch = new IvandrilBooleanBitmapControl(plug.get(), 752, 263, kMuteNotes, pedal));
    graphics->AttachControl(bendKnob = new IvandrilBendLastKnobControl(plug.get(), engine, 0, 0, 99, bendLast, 0, 2.0));
    graphics->AttachControl(modKnob = new IvandrilModLastKnobControl(plug.get(), engine, 0, 0, 99, modLast, 0, 2.0));
    graphics->AttachControl(animSwitch =
                                new IvandrilBooleanBitmapControl(plug.get(), 1031, 449, kPerformanceMode, animations));
    graphics->AttachControl(volume = new IvandrilKnobControl(plug.get(), engine, 849, 215, kVolumeControl, knob, 0, 8.0));
    // The first values from the plug-in are the controls' defaults.
    ShowParameters();
    editor = std::make_unique<headless_editor>(graphics.get());
    // Start away from the custom preset, so that a switch to it shows.
    plug->SelectPreset(0);
    ShowParameters();
    ASSERT_EQ(plug->preset_global, 0);
  }
  void TearDown() override {
    DropEditor();
    PluginTest::TearDown();
  }

  IBitmap Load(int id, const char* name, int frames = 1) {
    IBitmap b = graphics->LoadIBitmap(id, name, frames);
    EXPECT_NE(b.mData, nullptr) << name;
    return b;
  }
  // What a host restore does to the editor: every control shows its parameter.
  void ShowParameters() {
    for (int i = 0; i < graphics->NControls(); ++i) {
      IControl* c = graphics->GetControl(i);
      if (IParam* p = plug->GetParam(c->ParamIdx())) c->SetValueFromPlug(p->GetNormalized());
    }
  }
  void SetParameter(int idx, double plain) {
    plug->GetParam(idx)->Set(plain);
    plug->OnParamChange(idx);
    ShowParameters();
  }
  double Param(int idx) { return plug->GetParam(idx)->Value(); }
  void LeaveCustomPreset() {
    plug->SelectPreset(0);
    ShowParameters();
    ASSERT_EQ(plug->preset_global, 0);
  }
  bool OnCustomPreset() { return plug->preset_global == kCustomPreset && plug->GetCurrentPresetIdx() == kCustomPreset; }
  uint16_t TagAt(int x, int y) {
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  // Centre pixel of frame k of a multi-frame bitmap drawn at the control's rectangle.
  uint16_t FrameShown(IControl* c) {
    editor->Tick();
    const IRECT* r = c->GetRECT();
    return TagAt(r->L + r->W() / 2, r->T + r->H() / 2);
  }
  uint32_t Background(int x, int y) {
    const IBitmap& b = static_cast<IBitmapControl*>(graphics->GetControl(0))->GetBitmap();
    return b.mData->pixels[size_t(y) * size_t(b.W) + size_t(x)];
  }

  IvandrilKnobControl* volume = nullptr;
  IvandrilSustainKnobControl* sustainKnob = nullptr;
  IvandrilBendLastKnobControl* bendKnob = nullptr;
  IvandrilModLastKnobControl* modKnob = nullptr;
  IvandrilBooleanBitmapControl* pedalSwitch = nullptr;
  IvandrilBooleanBitmapControl* animSwitch = nullptr;
};

TEST_F(KnobsTest, ZoneKnobsTakeTheirOwnPlaceAndParameter) {
  EXPECT_EQ(*volume->GetRECT(), IRECT(849, 215, 881, 247));
  EXPECT_EQ(*sustainKnob->GetRECT(), IRECT(453, 105, 560, 165));
  EXPECT_EQ(sustainKnob->ParamIdx(), kMuteBehavior);
  EXPECT_EQ(*bendKnob->GetRECT(), IRECT(41, 332, 84, 376));
  EXPECT_EQ(bendKnob->ParamIdx(), kPitchBendLastNotes);
  EXPECT_EQ(*modKnob->GetRECT(), IRECT(97, 332, 140, 376));
  EXPECT_EQ(modKnob->ParamIdx(), kModLastNotes);
}

TEST_F(KnobsTest, AnUpwardDragRaisesTheVolumeByTheGearingAndTheReleaseSelectsTheCustomPreset) {
  struct row {
    const char* what;
    IMouseMod mod;
    int dy;
    double change;  // in percent: -dy / 32 pixels / gearing
  };
  const row rows[] = {
      {"32 pixels up, gearing 8", IMouseMod(true), -32, 100.0 / 8},
      {"16 pixels down", IMouseMod(true), 16, -100.0 / 16},
      {"Ctrl: ten times finer", IMouseMod(true, false, false, true), -32, 100.0 / 80},
      {"Shift: ten times finer", IMouseMod(true, false, true), -32, 100.0 / 80},
      {"Alt: the drag does nothing", IMouseMod(true, false, false, false, true), -32, 0.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    LeaveCustomPreset();
    SetParameter(kVolumeControl, 40);
    editor->Press(865, 231, r.mod);
    editor->Drag(865, 231 + r.dy / 2, r.mod);
    editor->Drag(865, 231 + r.dy, r.mod);
    EXPECT_NEAR(Param(kVolumeControl), 40 + r.change, 1e-9);
    EXPECT_EQ(volume->IsDragging(), !r.mod.A);
    EXPECT_EQ(plug->preset_global, 0) << "no switch before the release";
    // Alt-release is a reset; release the others plainly.
    IMouseMod up = r.mod;
    up.A = false;
    editor->Release(865, 231 + r.dy, up);
    EXPECT_FALSE(volume->IsDragging());
    EXPECT_NEAR(Param(kVolumeControl), 40 + r.change, 1e-9) << "the release keeps the value";
    EXPECT_TRUE(OnCustomPreset());
  }
}

TEST_F(KnobsTest, APlainClickKeepsTheVolumeAndStillSelectsTheCustomPreset) {
  LeaveCustomPreset();
  SetParameter(kVolumeControl, 73);
  editor->Click(865, 231);
  EXPECT_DOUBLE_EQ(Param(kVolumeControl), 73);
  EXPECT_TRUE(OnCustomPreset());
}

TEST_F(KnobsTest, AltReleaseAndDoubleClickResetTheKnob) {
  // Alt-release: the parameter's default (50).
  SetParameter(kVolumeControl, 90);
  editor->Click(865, 231, IMouseMod(true, false, false, false, true));
  EXPECT_DOUBLE_EQ(Param(kVolumeControl), 50);
  EXPECT_TRUE(OnCustomPreset());

  // Double click: the control's default, the first value the plug-in gave it (50, before
  // preset 0 was restored).
  LeaveCustomPreset();
  SetParameter(kVolumeControl, 12);
  editor->DoubleClick(865, 231);
  EXPECT_DOUBLE_EQ(Param(kVolumeControl), 50);
  EXPECT_DOUBLE_EQ(volume->GetDefaultValue(), 0.5);
  EXPECT_TRUE(OnCustomPreset());
}

TEST_F(KnobsTest, TheWheelDoesNothing) {
  LeaveCustomPreset();
  SetParameter(kVolumeControl, 30);
  editor->Wheel(865, 231, 3);
  editor->Wheel(865, 231, -5, IMouseMod(false, false, false, true));
  EXPECT_DOUBLE_EQ(Param(kVolumeControl), 30);
  EXPECT_DOUBLE_EQ(volume->GetValue(), 0.3);
  EXPECT_EQ(plug->preset_global, 0);
}

TEST_F(KnobsTest, ARightClickOpensTheValueEntry) {
  editor->OnModal([](headless_editor& e) {
    EXPECT_TRUE(e.TextEntryOpen());
    e.Type("75");
    e.Key(13);
  });
  editor->Click(865, 231, IMouseMod(false, true));
  EXPECT_DOUBLE_EQ(Param(kVolumeControl), 75);
}

TEST_F(KnobsTest, TheKnobShowsTheFrameOfItsValue) {
  // frame = (frames - 1) x value to the nearest whole number, halves away from zero.
  struct row {
    double volume;
    int frame;  // counted from 0
  };
  for (const row& r : {row{0, 0}, row{50, 50}, row{62.5, 63}, row{62.4, 62}, row{100, 100}, row{99.6, 100}}) {
    SCOPED_TRACE(r.volume);
    SetParameter(kVolumeControl, r.volume);
    EXPECT_EQ(FrameShown(volume), 0x800 | r.frame);
  }
}

TEST_F(KnobsTest, ClicksOnTheMarksJumpToTheirPositions) {
  struct row {
    const char* what;
    IvandrilZoneKnobControl* knob;
    int param;
    int x, y;
    double from, to;  // plain values
  };
  // A later mark overrides an earlier one where both hold the point.
  const row rows[] = {
      {"bend: lowest mark", bendKnob, kPitchBendLastNotes, 50, 370, 5, 1},
      {"bend: upper left is first 2, then 3", bendKnob, kPitchBendLastNotes, 50, 345, 1, 3},
      {"bend: second mark", bendKnob, kPitchBendLastNotes, 50, 355, 5, 2},
      {"bend: 3 and 4 meet, 4 wins", bendKnob, kPitchBendLastNotes, 70, 350, 1, 4},
      {"bend: 4 up to y 357", bendKnob, kPitchBendLastNotes, 70, 357, 1, 4},
      {"bend: 5 from y 358", bendKnob, kPitchBendLastNotes, 70, 358, 1, 5},
      {"bend: outside every mark", bendKnob, kPitchBendLastNotes, 80, 340, 2, 2},
      {"mod: lowest mark", modKnob, kModLastNotes, 100, 370, 4, 1},
      {"mod: second mark", modKnob, kModLastNotes, 100, 350, 4, 2},
      {"mod: top mark", modKnob, kModLastNotes, 110, 340, 1, 3},
      {"mod: 3 and 4 meet, 4 wins", modKnob, kModLastNotes, 125, 350, 1, 4},
      {"mod: 5", modKnob, kModLastNotes, 125, 365, 1, 5},
      {"mod: outside every mark", modKnob, kModLastNotes, 135, 335, 2, 2},
      {"mute behaviour: the knob itself is no mark", sustainKnob, kMuteBehavior, 500, 130, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    LeaveCustomPreset();
    SetParameter(r.param, r.from);
    editor->Click(r.x, r.y);
    EXPECT_DOUBLE_EQ(Param(r.param), r.to);
    EXPECT_TRUE(OnCustomPreset());
    // Positions 1..5 are frames 0..4; mute behaviour 0..2 frames 0..2.
    const int frame = r.param == kMuteBehavior ? int(r.to) : int(r.to) - 1;
    EXPECT_EQ(FrameShown(r.knob), 0x800 | frame);
  }
}

TEST_F(KnobsTest, AltReleaseResetsALastNotesKnobWithoutApplyingAMark) {
  for (IvandrilZoneKnobControl* knob : {static_cast<IvandrilZoneKnobControl*>(bendKnob),
                                        static_cast<IvandrilZoneKnobControl*>(modKnob)}) {
    SCOPED_TRACE(knob->ParamIdx());
    LeaveCustomPreset();
    SetParameter(knob->ParamIdx(), 4);
    const int x = knob == bendKnob ? 50 : 110;  // the mark of position 3
    editor->Click(x, 345, IMouseMod(true, false, false, false, true));
    EXPECT_DOUBLE_EQ(Param(knob->ParamIdx()), 1) << "the default, not position 3";
    EXPECT_TRUE(OnCustomPreset());
  }
}

TEST_F(KnobsTest, ADoubleClickOnAZoneKnobIsTwoClicks) {
  SetParameter(kPitchBendLastNotes, 5);
  editor->DoubleClick(50, 345);
  EXPECT_DOUBLE_EQ(Param(kPitchBendLastNotes), 3) << "no reset to the default 1";
}

TEST_F(KnobsTest, DragsOverTheMarksJumpAndDragsElsewhereTurn) {
  // The mod-last knob dragged in small steps over the bend-last knob's marks: position 1.
  SetParameter(kModLastNotes, 4);
  editor->Press(120, 350);
  for (int i = 1; i <= 70; ++i) editor->Drag(120 - i, 350 + (i * 20) / 70);
  EXPECT_DOUBLE_EQ(Param(kModLastNotes), 1);
  editor->Release(50, 370);
  EXPECT_DOUBLE_EQ(Param(kModLastNotes), 1) << "after a drag the release applies no mark";

  // Above the marks' area the bend-last knob turns: 44 pixels up at gearing 2 is half the range.
  SetParameter(kPitchBendLastNotes, 1);
  editor->Press(60, 340);
  editor->Drag(60, 300);
  editor->Drag(60, 296);
  EXPECT_NEAR(Param(kPitchBendLastNotes), 3, 1e-9);
  editor->Release(60, 296);
  EXPECT_NEAR(Param(kPitchBendLastNotes), 3, 1e-9);

  // The mute-behaviour knob carried from its dial onto its labels (x 508..559); the label is
  // taken one step ahead of the pointer.
  SetParameter(kMuteBehavior, 0);
  editor->Press(480, 130);
  editor->Drag(480, 150);  // still a turn: 20 pixels down at gearing 0.5 turns it to 0
  EXPECT_DOUBLE_EQ(Param(kMuteBehavior), 0);
  struct step {
    int x, y;
    double behaviour;
  };
  // 50 to the right lands at 580 ahead, past the labels: no label.
  for (const step& s : {step{530, 150, 0}, step{531, 150, 2}, step{531, 128, 0}, step{531, 135, 1},
                        step{531, 140, 2}}) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    editor->Drag(s.x, s.y);
    EXPECT_DOUBLE_EQ(Param(kMuteBehavior), s.behaviour);
  }
  editor->Release(531, 140);
  EXPECT_DOUBLE_EQ(Param(kMuteBehavior), 2);
  EXPECT_TRUE(OnCustomPreset());
}

TEST_F(KnobsTest, AClickOnAPaintedMuteBehaviourLabelPicksIt) {
  // Where the labels are is read from the committed bitmap: rows of inked pixels right of the
  // lamps, top to bottom RETRIG, MUTE and SUSTAIN.
  const IBitmap bitmap = Load(7115, "resources/img/sustain.png", 3);
  const int frameH = bitmap.H / bitmap.N;
  struct box {
    int L = 1 << 30, T = 1 << 30, R = -1, B = -1;
  };
  std::vector<box> labels;
  int last_inked_row = -2;
  for (int y = 0; y < frameH; ++y) {
    bool inked = false;
    for (int x = 62; x < bitmap.W; ++x) {
      const uint32_t argb = bitmap.mData->pixels[size_t(y) * size_t(bitmap.W) + size_t(x)];
      if ((argb >> 24) < 128) continue;
      if (y != last_inked_row + 1 && !inked) labels.emplace_back();
      inked = true;
      box& b = labels.back();
      b.L = std::min(b.L, x), b.R = std::max(b.R, x), b.T = std::min(b.T, y), b.B = std::max(b.B, y);
    }
    if (inked) last_inked_row = y;
  }
  ASSERT_EQ(labels.size(), 3u);

  const IRECT& knob = *sustainKnob->GetRECT();
  for (int behaviour = 0; behaviour < 3; ++behaviour) {
    const box& b = labels[size_t(behaviour)];
    // The label's middle and two opposite corners, in editor coordinates.
    const int points[3][2] = {{(b.L + b.R) / 2, (b.T + b.B) / 2}, {b.L, b.T}, {b.R, b.B}};
    for (const auto& p : points) {
      const int x = knob.L + p[0], y = knob.T + p[1];
      SCOPED_TRACE("behaviour " + std::to_string(behaviour) + " at " + std::to_string(x) + "," + std::to_string(y));
      LeaveCustomPreset();
      SetParameter(kMuteBehavior, (behaviour + 1) % 3);
      editor->Click(x, y);
      EXPECT_DOUBLE_EQ(Param(kMuteBehavior), behaviour);
      EXPECT_EQ(FrameShown(sustainKnob), 0x800 | behaviour);
      EXPECT_TRUE(OnCustomPreset());
    }
  }
}

TEST_F(KnobsTest, ASwitchTogglesItsParameterAndShowsItsBitmapOnlyWhileOn) {
  struct sw {
    IvandrilBooleanBitmapControl* control;
    int param;
    const char* bitmap;
  };
  for (const sw& s : {sw{pedalSwitch, kMuteNotes, "reverse_pedal"}, sw{animSwitch, kPerformanceMode, "animations"}}) {
    SCOPED_TRACE(s.bitmap);
    const IRECT r = *s.control->GetRECT();
    const int cx = r.L + r.W() / 2, cy = r.T + r.H() / 2;
    ASSERT_DOUBLE_EQ(Param(s.param), 0);
    editor->Tick();
    EXPECT_EQ(graphics->Surface().Pixel(cx, cy), Background(cx, cy)) << "off shows the background";
    for (double expected : {1.0, 0.0, 1.0, 0.0}) {
      editor->Click(cx, cy);
      EXPECT_DOUBLE_EQ(Param(s.param), expected);
      editor->Tick();
      if (expected == 1.0)
        EXPECT_EQ(TagAt(cx, cy), bitmaps::name_tag(s.bitmap));
      else
        EXPECT_EQ(graphics->Surface().Pixel(cx, cy), Background(cx, cy));
    }
    // A double click is the two presses and nothing more.
    editor->DoubleClick(cx, cy);
    EXPECT_DOUBLE_EQ(Param(s.param), 0);
    // A right press opens no value entry; its release toggles.
    editor->Press(cx, cy, IMouseMod(false, true));
    EXPECT_FALSE(editor->TextEntryOpen());
    editor->Release(cx, cy, IMouseMod(false, true));
    EXPECT_DOUBLE_EQ(Param(s.param), 1);
    editor->Click(cx, cy);
    EXPECT_EQ(plug->preset_global, 0) << "switches leave the preset alone";
  }
}

}  // namespace
