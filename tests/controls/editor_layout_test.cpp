// The whole editor as the plug-in constructor builds it, with the bitmaps the module carries:
// how many controls are attached, which one a point reaches, what lies on top while the MIDI
// page is open, and a painted editor after preset 0 whose regions show the frames the
// parameters select.
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "IvandrilBenderIntervalControl.h"
#include "IvandrilEQControl.h"
#include "IvandrilFaderControl.h"
#include "IvandrilKeyboardControl.h"
#include "IvandrilMIDIControl.h"
#include "IvandrilMIDI_CC_Control.h"
#include "IvandrilNeckControl.h"
#include "IvandrilPolyphonyControl.h"
#include "IvandrilPresetControl.h"
#include "IvandrilSustainKnobControl.h"
#include "Ivandril_QB_HELP_Control.h"
#include "Ivandril_QB_LOGO_Control.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "notice_panels.h"
#include "parameter_table.h"
#include "plugin/plugin_fixture.h"

namespace {

// The background, 67 controls of the instrument and the six notice panels' controls.
constexpr int kAttachedControls = 1 + 45 + 1 + 16 + 1 + kNoticePanelControls + 3;

class EditorLayoutTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    GiveConsent(InstallInstrument(3, 2000));
    plug = Make();
    ASSERT_NE(plug, nullptr);
    ASSERT_TRUE(plug->RestorePreset(0));
    gui = plug->GetGUI();
    ASSERT_NE(gui, nullptr);
    editor = std::make_unique<headless_editor>(gui);
  }
  void TearDown() override {
    editor.reset();
    plug.reset();
    PluginTest::TearDown();
  }

  IControl* At(int x, int y) { return gui->GetControl(editor->ControlAt(x, y)); }
  uint16_t TagAt(int x, int y) {
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  static uint16_t Frame(int k) { return uint16_t(0x800 | k); }
  double Value(int param) { return plug->GetParam(param)->Value(); }
  double Normalized(int param) { return plug->GetParam(param)->GetNormalized(); }

  std::unique_ptr<varnix> plug;
  IGraphics* gui = nullptr;
  std::unique_ptr<headless_editor> editor;
};

TEST_F(EditorLayoutTest, ConstructorAttachesEveryControlButTheNeckPresetSelector) {
  EXPECT_EQ(gui->NControls(), kAttachedControls);
  IControl* neck_selector = plug->neck_preset_selector_owned.get();
  ASSERT_NE(neck_selector, nullptr);
  for (int i = 0; i < gui->NControls(); ++i) EXPECT_NE(gui->GetControl(i), neck_selector) << i;
  // Every control the engine and the plug-in class keep is one of the editor's.
  EXPECT_NE(plug->keyboard_control, nullptr);
  EXPECT_NE(plug->gain_fader, nullptr);
  for (IControl* slider : plug->velocity_faders) EXPECT_NE(slider, nullptr);
  EXPECT_NE(plug->midi_page, nullptr);
  EXPECT_NE(plug->selection_overlay, nullptr);
  EXPECT_NE(plug->help_overlay, nullptr);
}

TEST_F(EditorLayoutTest, PointsReachTheControlsOnTop) {
  struct point_case {
    int x, y;
    int param;  // the parameter of the control hit, -1 for a control without one
    const std::type_info* type;
  };
  const point_case cases[] = {
      {60, 200, kPitchBenderInterval, &typeid(IvandrilBenderIntervalControl)},
      // Min and Max share one track; Max was attached later and takes the click first.
      {118, 200, kMaxHarmonicMix, &typeid(IvandrilFaderControl)},
      {1209, 200, kGain, &typeid(IvandrilFaderControl)},
      {1188, 200, kVelocityMap9, &typeid(IvandrilEQControl)},
      {982, 200, kVelocityMap0, &typeid(IvandrilEQControl)},
      {865, 231, kVolumeControl, &typeid(IKnobMultiControl)},
      // The mute-behaviour knob's labels RETRIG, MUTE and SUSTAIN are its own to click.
      {530, 116, kMuteBehavior, &typeid(IvandrilSustainKnobControl)},
      {530, 133, kMuteBehavior, &typeid(IvandrilSustainKnobControl)},
      {530, 150, kMuteBehavior, &typeid(IvandrilSustainKnobControl)},
      {300, 262, kNeckPosition5, &typeid(IvandrilNeckControl)},
      {300, 122, kNeckPosition1, &typeid(IvandrilNeckControl)},
      {200, 45, kUIPreset, &typeid(IvandrilPresetControl)},
      {500, 45, kVelocityPreset, &typeid(IvandrilPresetVControl)},
      {300, 450, -1, &typeid(IvandrilKeyboardControl)},
      {50, 540, -1, &typeid(Ivandril_QB_LOGO_Control)},
      {1233, 540, -1, &typeid(Ivandril_QB_HELP_Control)},
  };
  for (const point_case& c : cases) {
    IControl* hit = At(c.x, c.y);
    ASSERT_NE(hit, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(hit->ParamIdx(), c.param) << c.x << "," << c.y;
    if (c.type == &typeid(IKnobMultiControl))
      EXPECT_NE(dynamic_cast<IKnobMultiControl*>(hit), nullptr) << c.x << "," << c.y;
    else
      EXPECT_EQ(typeid(*hit), *c.type) << c.x << "," << c.y << " got " << typeid(*hit).name();
  }
}

TEST_F(EditorLayoutTest, OpenMidiPageCoversTheMainControls) {
  auto* page = dynamic_cast<IvandrilMIDIControl*>(plug->midi_page);
  ASSERT_NE(page, nullptr);
  page->Open();
  // The volume knob, the keyboard and a fader lie under the page now.
  for (auto [x, y] : {std::pair{865, 231}, std::pair{300, 450}, std::pair{1209, 200}}) {
    IControl* hit = At(x, y);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(dynamic_cast<IvandrilMIDIControl*>(hit) || dynamic_cast<IvandrilMIDI_CC_Control*>(hit))
        << x << "," << y << " " << typeid(*hit).name();
  }
  // The logo and the help button stay on top of the page.
  EXPECT_EQ(typeid(*At(50, 540)), typeid(Ivandril_QB_LOGO_Control));
  EXPECT_EQ(typeid(*At(1233, 540)), typeid(Ivandril_QB_HELP_Control));
  page->Close();
}

// Preset 0 painted: each region shows the frame its parameter selects. The PNG stays in the
// build folder for a look.
TEST_F(EditorLayoutTest, PaintedPresetZeroShowsTheFramesItsParametersSelect) {
  editor->PaintAll();
  ASSERT_TRUE(editor->WritePNG(std::string(VARNIX_BUILD_DIR) + "/editor-preset-0.png"));

  auto knob_frame = [&](int param, int frames) {
    return Frame(static_cast<int>(std::floor(0.5 + Normalized(param) * (frames - 1))));
  };
  // Volume knob: 101 frames of 32 x 32 at 849,215.
  EXPECT_EQ(TagAt(849 + 16, 215 + 16), knob_frame(kVolumeControl, 101));
  // Selectors show frame current + 1 of their select bitmaps, whose frame k tags k.
  EXPECT_EQ(TagAt(149 + 147, 32 + 20), Frame(plug->GetCurrentPresetIdx()));
  EXPECT_EQ(TagAt(447 + 147, 33 + 20), Frame(static_cast<int>(Value(kVelocityPreset))));
  EXPECT_EQ(TagAt(767 + 40, 105 + 13),
            Frame(IvandrilPolyphonyControl::RowForVoices(static_cast<int>(Value(kPolyphony)))));
  EXPECT_EQ(TagAt(578 + 40, 105 + 13), Frame(static_cast<int>(Value(kPickingBehaviour))));
  EXPECT_EQ(TagAt(672 + 40, 105 + 13), Frame(static_cast<int>(Value(kPitchBenderBehaviour))));

  // Neck faders: the handle of position p at its fret's left edge, showing number frame p.
  constexpr int kFretLeft[9] = {150, 198, 235, 270, 304, 335, 364, 392, 418};
  constexpr int kNeckY[5] = {256, 221, 186, 151, 116};
  for (int k = 0; k < 5; ++k) {
    const int p = static_cast<int>(std::lround(Value(kNeckPosition5 + k)));
    ASSERT_GE(p, 0);
    ASSERT_LE(p, 8);
    EXPECT_EQ(TagAt(kFretLeft[p] + 8, kNeckY[k] + 16), Frame(p)) << "string " << 5 - k;
  }
  // Fine tune: a 30-pixel knob on a 122 track, numbered from -50.
  const double fine = Normalized(kFineTune);
  EXPECT_EQ(TagAt(891 + 15, 264 + int((122 - 30) * (1 - fine)) + 15),
            Frame(static_cast<int>(std::lround(Value(kFineTune))) + 50));
  // Switches show their picture only while on.
  const bool performance = Value(kPerformanceMode) != 0;
  EXPECT_EQ(TagAt(1031 + 179 / 2, 449 + 36 / 2) == bitmaps::name_tag("animations"), performance);
  EXPECT_NE(TagAt(33 + 116 / 2, 28 + 48 / 2), bitmaps::name_tag("audition"));  // no demo playing
}

}  // namespace
