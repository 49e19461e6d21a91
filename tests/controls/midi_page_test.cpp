// The MIDI CC page in an editor with the committed bitmaps, driven through a plug-in object:
// clicks on its buttons, controllers arriving as MIDI or as the VST3 learn proxies, and what the
// fields then show on the painted pixels and hold in the parameters and the controller map.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IGraphics.h"
#include "IvandrilMIDIControl.h"
#include "IvandrilMIDI_CC_Control.h"
#include "headless_editor.h"
#include "identity.h"
#include "make_bitmaps.h"
#include "midi_cc_page_layout.h"
#include "parameter_table.h"
#include "plugin/plugin_fixture.h"
#include "rgba_surface.h"
#include "text_renderer.h"

namespace {

// Field indexes in the page's order.
constexpr int kPolyphonyField = 0, kVolumeField = 1, kGainField = 2, kVelocityPresetField = 3,
              kMinHarmonicField = 9;
constexpr int kDefaults[16] = {20, 16, 25, 0, 14, 15, 28, 19, 0, 17, 18, 23, 24, 26, 27, 21};
constexpr int kVST3 = varnix_identity::kFormatVST3, kStandalone = varnix_identity::kFormatStandalone;
constexpr int kSustainId = varnix_identity::kHostIdSustain, kModWheelId = varnix_identity::kHostIdModWheel,
              kPitchBendId = varnix_identity::kHostIdPitchBend;

uint16_t tag_of(IColor c) { return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B)); }

class MidiPageTest : public PluginTest {
 protected:
  void TearDown() override {
    Drop();
    PluginTest::TearDown();
  }
  void Drop() {
    // The engine's pointer goes before the page it points to.
    if (plug) plug->midi_page = nullptr;
    editor.reset();
    graphics.reset();
    plug.reset();
  }

  void Build(int format) {
    plug = Make(format);
    ASSERT_NE(plug, nullptr);
    graphics = std::make_unique<IGraphics>(plug.get(), 1250, 550);
    graphics->SetResourceRoot(VARNIX_SOURCE_DIR);
    graphics->AttachBackground(7102, "resources/img/bg.png");
    page_bitmap = graphics->LoadIBitmap(7186, "resources/img/midi_cc.png");
    armed_bitmap = graphics->LoadIBitmap(7187, "resources/img/midi_cc_check.png");
    ASSERT_NE(page_bitmap.mData, nullptr);
    ASSERT_NE(armed_bitmap.mData, nullptr);
    page_idx = graphics->NControls();
    page = attach_midi_cc_page(plug.get(), graphics.get(), format, page_bitmap, armed_bitmap);
    ASSERT_EQ(page->NFields(), 16);
    plug->midi_page = page;
    editor = std::make_unique<headless_editor>(graphics.get());
    plug->events.clear();
  }

  IvandrilMIDI_CC_Control* Field(int i) const { return page->Field(i); }
  IRECT Rect(int i) const { return *Field(i)->GetRECT(); }
  void ClickPlus(int i) { editor->Click(Rect(i).L + 100, Rect(i).T + 6); }
  void ClickMinus(int i) { editor->Click(Rect(i).L + 100, Rect(i).T + 22); }
  void ClickLearn(int i) { editor->Click(Rect(i).L + 150, Rect(i).T + 15); }
  void OpenPage() { editor->Click(1000, 465); }
  void ClosePage() { editor->Click(1070, 478); }
  void ResetAll() { editor->Click(200, 485); }

  void SendCC(int controller, int value) {
    IMidiMsg m(0, 0xB0, uint8_t(controller), uint8_t(value));
    plug->ProcessMidiMsg(&m);
  }
  // A VST3 host in learn mode sends controller n as a change of its learn proxy.
  void SendLearnProxy(int controller) {
    const int proxy = plug->GetMidiLearnParamBase() + controller - 2;
    plug->GetParam(proxy)->SetNormalized(0.5);
    plug->OnParamChange(proxy);
  }
  double Param(int idx) { return plug->GetParam(idx)->Value(); }
  int Map(int entry) const { return plug->mCCMap[entry]; }
  std::vector<int> MapCopy() const { return std::vector<int>(plug->mCCMap, plug->mCCMap + IPlugBase::kCCMapSize); }

  // No parameter is driven by two controllers.
  void ExpectEachParameterOnce() {
    std::vector<int> seen;
    for (int c = 0; c < 128; ++c) {
      const int entry = Map(c);
      if (entry < 0 || entry >= plug->NParams()) continue;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), entry), 0) << "parameter " << entry << " again at " << c;
      seen.push_back(entry);
    }
  }

  // The field's text rectangle shows exactly the page with text drawn in the style (and, armed,
  // the armed bitmap over it).
  void ExpectShows(int i, const char* text, bool conflict, bool armed = false) {
    SCOPED_TRACE(std::string("field ") + std::to_string(i) + " shows " + text);
    editor->Tick();
    rgba_surface want(1250, 550);
    IRECT page_rect(0, 0, page_bitmap.W, page_bitmap.H), field = Rect(i), box = Field(i)->TextRect();
    want.Blit(*page_bitmap.mData, page_rect, 0, 0, want.Bounds(), IChannelBlend());
    const IText style = conflict ? IvandrilMIDI_CC_Control::ConflictStyle() : IvandrilMIDI_CC_Control::NormalStyle();
    ASSERT_TRUE(text_renderer::Draw(want, style, text, box, want.Bounds()));
    if (armed) want.Blit(*armed_bitmap.mData, field, 0, 0, want.Bounds(), IChannelBlend());
    int differing = 0;
    for (int y = box.T; y < box.B; ++y)
      for (int x = box.L; x < box.R; ++x) differing += graphics->Surface().Pixel(x, y) != want.Pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  // Pixels of the text rectangle painted in exactly the colour.
  int CountColour(int i, IColor colour) {
    editor->Tick();
    const IRECT box = Field(i)->TextRect();
    int n = 0;
    for (int y = box.T; y < box.B; ++y)
      for (int x = box.L; x < box.R; ++x) n += graphics->Surface().Pixel(x, y) == colour.ToARGB();
    return n;
  }
  int ProgramChanges() const {
    return static_cast<int>(std::count_if(plug->events.begin(), plug->events.end(), [](const auto& e) {
      return e.what == IPlugRecording::event::program_change;
    }));
  }

  std::unique_ptr<varnix> plug;
  std::unique_ptr<IGraphics> graphics;
  std::unique_ptr<headless_editor> editor;
  IBitmap page_bitmap, armed_bitmap;
  IvandrilMIDIControl* page = nullptr;
  int page_idx = -1;
};

const IColor kNormal(255, 174, 255, 0), kConflict(255, 200, 55, 0);

TEST_F(MidiPageTest, FieldsSitWhereTheLayoutPutsThemOverTheirParameters) {
  Build(kVST3);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const midi_cc_field_place& f = kMidiCCFields[i];
    EXPECT_EQ(Rect(i), IRECT(f.x, f.y, f.x + 180, f.y + 30));
    EXPECT_EQ(Field(i)->ParamIdx(), f.cc_param);
    EXPECT_EQ(Field(i)->TextRect(), IRECT(f.x - 88, f.y + 8, f.x + 92, f.y + 30));
    EXPECT_EQ(f.default_cc, kDefaults[i]);
    EXPECT_EQ(graphics->GetControl(page_idx + 1 + i), Field(i));
  }
  EXPECT_EQ(*page->GetRECT(), IRECT(0, 0, 1249, 525));
  EXPECT_EQ(page->ParamIdx(), -1);
}

TEST_F(MidiPageTest, OpensFromItsButtonCoversTheEditorAndClosesFromItsOwn) {
  for (const int format : {kVST3, kStandalone}) {
    SCOPED_TRACE(format);
    Build(format);
    const int cx = 1249 / 2, cy = 525 / 2;
    const IColor bg_centre = editor->Pixel(cx, cy);
    // Closed: only the open button (edges inclusive) is the page's; the fields are not there.
    EXPECT_EQ(editor->ControlAt(980, 457), page_idx);
    EXPECT_EQ(editor->ControlAt(1026, 476), page_idx);
    EXPECT_EQ(editor->ControlAt(1027, 476), 0);
    EXPECT_EQ(editor->ControlAt(400, 120), 0);
    EXPECT_FALSE(plug->IsMidiLearnActive());
    editor->Click(400, 120);
    EXPECT_EQ(Param(82), 16);

    OpenPage();
    EXPECT_TRUE(page->IsPageOpen());
    EXPECT_TRUE(plug->IsMidiLearnActive());
    EXPECT_EQ(ProgramChanges(), format == kVST3 ? 1 : 0);
    editor->Tick();
    EXPECT_EQ(tag_of(editor->Pixel(cx, cy)), bitmaps::name_tag("midi_cc"));
    // Open: the fields lie on the page, which takes every other point.
    EXPECT_EQ(editor->ControlAt(400, 120), page_idx + 1 + kVolumeField);
    EXPECT_EQ(editor->ControlAt(458, 137), page_idx + 1 + kVolumeField);
    EXPECT_EQ(editor->ControlAt(700, 400), page_idx);
    EXPECT_EQ(editor->ControlAt(5, 545), page_idx);
    for (int i = 0; i < 16; ++i) ExpectShows(i, kDefaults[i] ? std::to_string(kDefaults[i]).c_str() : "--", false);

    // The close button's left and top edges are outside it.
    editor->Click(1025, 470);
    editor->Click(1070, 457);
    EXPECT_TRUE(page->IsPageOpen());
    ClosePage();
    EXPECT_FALSE(page->IsPageOpen());
    EXPECT_FALSE(plug->IsMidiLearnActive());
    EXPECT_EQ(ProgramChanges(), format == kVST3 ? 2 : 0);
    editor->Tick();
    EXPECT_EQ(editor->Pixel(cx, cy), bg_centre);
    EXPECT_EQ(editor->ControlAt(400, 120), 0);
    Drop();
  }
}

TEST_F(MidiPageTest, ArmedVolumeFieldLearnsControllerSevenFromMidi) {
  Build(kVST3);
  OpenPage();
  ClickLearn(kVolumeField);
  EXPECT_EQ(page->ArmedField(), Field(kVolumeField));
  ExpectShows(kVolumeField, "?", false, true);
  editor->Tick();
  const IRECT f = Rect(kVolumeField);
  EXPECT_EQ(tag_of(editor->Pixel(f.L + 90, f.T + 15)), bitmaps::name_tag("midi_cc_check"));

  // The wheel, the pedal and controllers the page does not route are not learnt.
  for (const int controller : {1, 64, 120, 0}) {
    SCOPED_TRACE(controller);
    SendCC(controller, 100);
    EXPECT_EQ(Field(kVolumeField)->State(), IvandrilMIDI_CC_Control::kArmed);
    EXPECT_EQ(Param(82), 16);
  }

  SendCC(7, 100);
  EXPECT_EQ(Field(kVolumeField)->State(), IvandrilMIDI_CC_Control::kShown);
  ExpectShows(kVolumeField, "7", false);
  EXPECT_EQ(Param(82), 7);
  EXPECT_EQ(Map(7), kVolumeControl);
  EXPECT_EQ(Map(16), -1);
  EXPECT_EQ(Param(kVolumeControl), 50);  // learning drove no parameter
  EXPECT_FALSE(page->HasArmedField());

  // Learnt once: the next controller goes nowhere, and no open-page controller drives anything.
  SendCC(8, 0);
  SendCC(20, 0);
  EXPECT_EQ(Param(82), 7);
  EXPECT_EQ(Param(kPolyphony), 64);
  EXPECT_EQ(Map(8), -1);

  ClosePage();
  EXPECT_EQ(Param(82), 7);
  EXPECT_EQ(Map(7), kVolumeControl);
  SendCC(7, 127);
  EXPECT_EQ(Param(kVolumeControl), 100);
  ExpectEachParameterOnce();
}

TEST_F(MidiPageTest, LearnButtonTogglesAndOnlyOneFieldIsArmed) {
  Build(kStandalone);
  OpenPage();
  ClickLearn(kVolumeField);
  ClickLearn(kGainField);
  EXPECT_EQ(Field(kVolumeField)->State(), IvandrilMIDI_CC_Control::kShown);
  EXPECT_EQ(Field(kGainField)->State(), IvandrilMIDI_CC_Control::kArmed);
  EXPECT_EQ(page->ArmedField(), Field(kGainField));
  ExpectShows(kVolumeField, "16", false);
  // The step buttons of an armed field do nothing; its learn button disarms it.
  ClickPlus(kGainField);
  EXPECT_EQ(Param(102), 25);
  ClickLearn(kGainField);
  EXPECT_EQ(Field(kGainField)->State(), IvandrilMIDI_CC_Control::kShown);
  EXPECT_FALSE(page->HasArmedField());
  SendCC(30, 1);
  EXPECT_EQ(Param(102), 25);
  ExpectShows(kGainField, "25", false);
}

TEST_F(MidiPageTest, VST3LearnProxiesTeachTheArmedField) {
  Build(kVST3);
  SendLearnProxy(7);  // closed page: nothing
  EXPECT_EQ(Param(82), 16);
  OpenPage();
  ClickLearn(kVolumeField);
  SendLearnProxy(7);
  EXPECT_EQ(Param(82), 7);
  EXPECT_EQ(Map(7), kVolumeControl);
  ExpectShows(kVolumeField, "7", false);
}

TEST_F(MidiPageTest, ARestoreWhileAFieldIsArmedTeachesItNothing) {
  Build(kVST3);
  OpenPage();
  ClickLearn(kVolumeField);
  plug->OnParamReset();  // replays every parameter, the learn proxies too
  EXPECT_EQ(Field(kVolumeField)->State(), IvandrilMIDI_CC_Control::kArmed);
  EXPECT_EQ(Param(82), 16);
  SendLearnProxy(9);
  EXPECT_EQ(Param(82), 9);
}

TEST_F(MidiPageTest, ADuplicateShowsTheConflictColourAndClosingClearsIt) {
  Build(kStandalone);
  OpenPage();
  EXPECT_EQ(CountColour(kVolumeField, kConflict), 0);
  EXPECT_GT(CountColour(kVolumeField, kNormal), 10);

  // Gain learns Volume's controller: Gain holds it now, Volume is shown as taken.
  ClickLearn(kGainField);
  SendCC(16, 64);
  EXPECT_EQ(Map(16), kGain);
  EXPECT_TRUE(Field(kVolumeField)->IsConflicting());
  EXPECT_FALSE(Field(kGainField)->IsConflicting());
  ExpectShows(kVolumeField, "16", true);
  ExpectShows(kGainField, "16", false);
  EXPECT_GT(CountColour(kVolumeField, kConflict), 10);
  EXPECT_EQ(CountColour(kVolumeField, kNormal), 0);
  EXPECT_EQ(CountColour(kGainField, kConflict), 0);

  // Gain moves on to Min Harmonic Mix's 17: Volume takes its free 16 back, Min Harmonic Mix is taken.
  ClickPlus(kGainField);
  EXPECT_EQ(Map(16), kVolumeControl);
  EXPECT_EQ(Map(17), kGain);
  EXPECT_FALSE(Field(kVolumeField)->IsConflicting());
  EXPECT_TRUE(Field(kMinHarmonicField)->IsConflicting());
  ExpectShows(kVolumeField, "16", false);
  ExpectShows(kMinHarmonicField, "17", true);
  ExpectEachParameterOnce();

  // Closing: the taken field gives its number up ("--" when shown again); the other keeps it.
  ClosePage();
  EXPECT_EQ(Param(95), 0);
  EXPECT_EQ(Param(102), 17);
  EXPECT_EQ(Map(17), kGain);
  EXPECT_EQ(Map(0), kMinHarmonicMix);
  ExpectEachParameterOnce();
  OpenPage();
  ExpectShows(kMinHarmonicField, "--", false);
  ExpectShows(kGainField, "17", false);
}

TEST_F(MidiPageTest, ResetAllGivesTheSixteenDefaultsAndKeepsTheHostEntries) {
  for (const int format : {kVST3, kStandalone}) {
    SCOPED_TRACE(format);
    Build(format);
    // Assignments the host made through the controller-number parameters go as well.
    ASSERT_TRUE(plug->AssignMidiCC(50, kRigVolume, 118));
    OpenPage();
    ClickLearn(kVolumeField);
    SendCC(40, 1);
    ClickPlus(kPolyphonyField);  // 21, Damping Force's: taken
    ClickLearn(kGainField);      // left armed
    ResetAll();

    EXPECT_TRUE(page->IsPageOpen());
    EXPECT_FALSE(page->HasArmedField());
    std::vector<int> want(IPlugBase::kCCMapSize, -1);
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      const midi_cc_field_place& f = kMidiCCFields[i];
      EXPECT_EQ(Field(i)->State(), IvandrilMIDI_CC_Control::kShown);
      EXPECT_EQ(Param(f.cc_param), kDefaults[i]);
      ExpectShows(i, kDefaults[i] ? std::to_string(kDefaults[i]).c_str() : "--", false);
      want[static_cast<size_t>(kDefaults[i])] = f.target;  // controller 0: the last field claiming it
    }
    if (format == kVST3) {
      want[1] = kModWheelId;
      want[64] = want[66] = kSustainId;
      want[129] = kPitchBendId;
    }
    EXPECT_EQ(MapCopy(), want);
    EXPECT_EQ(Map(0), kMuteNotes);
    Drop();
  }
}

TEST_F(MidiPageTest, VST3HostEntriesSurviveSteppingLearningAndClosing) {
  Build(kVST3);
  OpenPage();
  ClickLearn(kVolumeField);
  SendCC(63, 1);
  ASSERT_EQ(Map(63), kVolumeControl);

  struct row {
    const char* what;
    bool plus;
    int shown;
    bool taken;
    int held;  // the controller that drives Volume Control
  };
  const row rows[] = {
      {"onto the pedal", true, 64, true, 63},  {"past it", true, 65, false, 65},
      {"back onto it", false, 64, true, 65},   {"off it again", true, 65, false, 65},
      {"onto 66, the pedal too", true, 66, true, 65},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.plus)
      ClickPlus(kVolumeField);
    else
      ClickMinus(kVolumeField);
    EXPECT_EQ(Param(82), r.shown);
    EXPECT_EQ(Field(kVolumeField)->IsConflicting(), r.taken);
    ExpectShows(kVolumeField, std::to_string(r.shown).c_str(), r.taken);
    EXPECT_EQ(Map(r.held), kVolumeControl);
    EXPECT_EQ(Map(64), kSustainId);
    ExpectEachParameterOnce();
  }
  // Velocity Preset steps from "--" onto the mod wheel's controller.
  ClickPlus(kVelocityPresetField);
  EXPECT_EQ(Param(114), 1);
  ExpectShows(kVelocityPresetField, "1", true);
  EXPECT_EQ(Map(1), kModWheelId);

  // The host routes the pedal's 66 to its learn proxy as well: learnt, shown as taken.
  ClickLearn(kVolumeField);
  SendLearnProxy(66);
  EXPECT_EQ(Param(82), 66);
  ExpectShows(kVolumeField, "66", true);
  EXPECT_EQ(Map(66), kSustainId);

  // Closing gives both taken numbers up; the host's entries stay.
  ClosePage();
  EXPECT_EQ(Param(82), 0);
  EXPECT_EQ(Param(114), 0);
  EXPECT_EQ(Map(1), kModWheelId);
  EXPECT_EQ(Map(64), kSustainId);
  EXPECT_EQ(Map(66), kSustainId);
  EXPECT_EQ(Map(129), kPitchBendId);
  EXPECT_EQ(Map(65), -1);
  ExpectEachParameterOnce();
}

TEST_F(MidiPageTest, FieldsStayWithinTheControllersTheMapRoutes) {
  Build(kStandalone);
  OpenPage();
  struct row {
    const char* what;
    int field;
    int start;  // learnt first (-1: as it is)
    int clicks;  // + for +1, - for -1
    int shown;
  };
  const row rows[] = {
      {"+1 stops at 119", kVolumeField, 118, 3, 119},
      {"-1 stops at 0", kVelocityPresetField, -1, -2, 0},
      {"-1 from 2 gives 1", kGainField, 2, -1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.start >= 0) {
      ClickLearn(r.field);
      SendCC(r.start, 1);
    }
    for (int k = 0; k < std::abs(r.clicks); ++k) r.clicks > 0 ? ClickPlus(r.field) : ClickMinus(r.field);
    EXPECT_EQ(Param(kMidiCCFields[r.field].cc_param), r.shown);
  }
  // Forced by the page itself: capped too.
  Field(kPolyphonyField)->ApplyLearnedCC(127, true);
  EXPECT_EQ(Param(81), 119);
  EXPECT_EQ(Map(119), kPolyphony);
  EXPECT_TRUE(Field(kVolumeField)->IsConflicting());

  // A saved state with a number the map never routes: the page leaves it out of the map, and
  // -1 brings it back into range.
  plug->GetParam(92)->Set(125);  // "MIDI CC: Note Detune"
  ClosePage();
  OpenPage();
  ExpectShows(5, "125", false);
  ClosePage();
  for (int c = 120; c < 128; ++c) EXPECT_EQ(Map(c), -1) << c;
  OpenPage();
  ClickMinus(5);
  EXPECT_EQ(Param(92), 119);
  ExpectEachParameterOnce();
}

TEST_F(MidiPageTest, AStateRestoredWhileOpenNeverLeavesATargetOnTwoControllers) {
  Build(kStandalone);
  OpenPage();
  ClickLearn(kGainField);
  SendCC(16, 1);  // Volume shows 16, taken
  // The host restores a state that gives Volume controller 40; the field still shows 16.
  plug->GetParam(82)->Set(40);
  plug->OnParamReset();
  ASSERT_EQ(Map(40), kVolumeControl);
  // Gain leaves 16: Volume takes it, and gives 40 up.
  ClickPlus(kGainField);
  EXPECT_EQ(Map(16), kVolumeControl);
  EXPECT_EQ(Map(40), -1);
  EXPECT_EQ(Param(82), 16);
  ExpectEachParameterOnce();
  ClosePage();
  EXPECT_EQ(Map(16), kVolumeControl);
  ExpectEachParameterOnce();
}

TEST_F(MidiPageTest, LearningOnTheAudioThreadWhileTheEditorArmsStepsAndPaints) {
  Build(kVST3);
  OpenPage();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    IPlugBase::audio_thread_scope scope;
    for (int round = 0; !stop.load(); ++round) {
      const int controller = 2 + round % 118;
      if (controller == 64) continue;
      // Host MIDI and the VST3 learn proxies, both under the plug-in lock as the process call holds it.
      critical_section_guard lock(plug->mMutex);
      SendCC(controller, 1);
      SendLearnProxy(controller);
    }
  });
  for (int k = 0; k < 300; ++k) {
    const int field = k % 16;
    ClickLearn(field);
    if (k % 3 == 0) ClickPlus(field);
    if (k % 5 == 0) ClickMinus((field + 7) % 16);
    editor->Tick();
  }
  stop = true;
  audio.join();

  int armed = 0;
  for (int i = 0; i < 16; ++i) {
    armed += Field(i)->State() == IvandrilMIDI_CC_Control::kArmed;
    EXPECT_LE(Field(i)->Number(), 119);
  }
  EXPECT_LE(armed, 1);
  if (page->HasArmedField()) {
    EXPECT_EQ(page->ArmedField()->State(), IvandrilMIDI_CC_Control::kArmed);
  }
  ExpectEachParameterOnce();
  ClosePage();
  ExpectEachParameterOnce();
  for (int i = 0; i < 16; ++i) {
    const int n = Field(i)->Number();
    if (n >= 1 && n <= 119) {
      EXPECT_EQ(Map(n), Field(i)->Target()) << i;
    }
  }
}

TEST_F(MidiPageTest, CloseOverlaysAndEscapeCloseThePageAndEnterTheFields) {
  Build(kVST3);
  const std::vector<int> before = MapCopy();
  plug->CloseOverlays();  // closed: nothing
  EXPECT_EQ(MapCopy(), before);
  EXPECT_EQ(ProgramChanges(), 0);

  OpenPage();
  ClickLearn(kGainField);
  SendCC(16, 1);
  ClickLearn(kPolyphonyField);
  plug->CloseOverlays();
  EXPECT_FALSE(page->IsPageOpen());
  EXPECT_FALSE(plug->IsMidiLearnActive());
  EXPECT_FALSE(page->HasArmedField());
  EXPECT_EQ(Param(82), 0);  // Volume gave 16 up to Gain
  EXPECT_EQ(Map(16), kGain);
  EXPECT_EQ(Map(0), kVolumeControl);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Field(i)->State(), IvandrilMIDI_CC_Control::kHidden) << i;
  EXPECT_EQ(editor->ControlAt(400, 120), 0);

  // Esc in the editor over the page closes it as well; other keys do not.
  OpenPage();
  editor->Hover(700, 400);
  EXPECT_FALSE(editor->Key('a'));
  EXPECT_TRUE(page->IsPageOpen());
  EXPECT_FALSE(editor->Key(27));
  EXPECT_FALSE(page->IsPageOpen());
  ExpectEachParameterOnce();
}

}  // namespace
