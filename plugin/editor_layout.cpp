// The instrument's whole editor, built once per plug-in object. Hit tests run from the last
// attached control down, so the order below decides what lies on top: the dots under
// everything, the MIDI page over the main controls, the help over the page, and the selection
// overlay, attached last, over everything while a list is open.
#include "editor_layout.h"

#include <array>
#include <memory>
#include <vector>

#include "IBitmapControl.h"
#include "IGraphics.h"
#include "IvandrilActiveDotsControl.h"
#include "IvandrilBendLastKnobControl.h"
#include "IvandrilBenderBehaviourControl.h"
#include "IvandrilBenderIntervalControl.h"
#include "IvandrilBooleanBitmapControl.h"
#include "IvandrilDotsControl.h"
#include "IvandrilEQControl.h"
#include "IvandrilFaderControl.h"
#include "IvandrilFineTuneControl.h"
#include "IvandrilHZControl.h"
#include "IvandrilHelpControlVarnix.h"
#include "IvandrilKeyboardControl.h"
#include "IvandrilKnobControl.h"
#include "IvandrilMIDIControl.h"
#include "IvandrilMeterControl.h"
#include "IvandrilModLastKnobControl.h"
#include "IvandrilModWheelControl.h"
#include "IvandrilMuteControl.h"
#include "IvandrilNeckControl.h"
#include "IvandrilPickingControl.h"
#include "IvandrilPitchBendControl.h"
#include "IvandrilPolyphonyControl.h"
#include "IvandrilPresetControl.h"
#include "IvandrilSelectionControl.h"
#include "IvandrilSustainKnobControl.h"
#include "IvandrilTextControl.h"
#include "Ivandril_QB_HELP_Control.h"
#include "Ivandril_QB_LOGO_Control.h"
#include "editor_positions.h"
#include "identity.h"
#include "midi_cc_page_layout.h"
#include "notice_panels.h"
#include "parameter_table.h"
#include "varnix.h"

namespace {

// Twelve entries, one per semitone of the keyboard control's octave, handed to it by pointer. Only
// indexes 1, 3, 6, 8 and 10 are nonzero.
constexpr int kBlackKeyOffsets[12] = {0, 12, 0, 34, 0, 0, 69, 0, 90, 0, 110, 0};

// The explanation pictures of the help overlay, in the order of its hot spots.
constexpr std::array<std::pair<int, const char*>, 22> kHelpPictures = {{
    {7154, "resources/img/help_pitch_bend.png"},      {7155, "resources/img/help_mod_wheel.png"},
    {7156, "resources/img/help_badges.png"},          {7157, "resources/img/help_fine_tune.png"},
    {7158, "resources/img/help_harmonics.png"},       {7159, "resources/img/help_keyboard.png"},
    {7160, "resources/img/help_last_notes.png"},      {7162, "resources/img/help_mute.png"},
    {7163, "resources/img/help_neck_position.png"},   {7165, "resources/img/help_pb_mod.png"},
    {7167, "resources/img/help_polyphony.png"},       {7168, "resources/img/help_preset_c.png"},
    {7170, "resources/img/help_preset_v.png"},        {7171, "resources/img/help_release.png"},
    {7172, "resources/img/help_sustain.png"},         {7174, "resources/img/help_velocity_map.png"},
    {7175, "resources/img/help_volume.png"},          {7188, "resources/img/help_midi.png"},
    {7192, "resources/img/help_attack.png"},          {7208, "resources/img/help_bender_behaviour.png"},
    {7219, "resources/img/help_picking.png"},         {7230, "resources/img/help_damping.png"},
}};

// The editor's pictures, by the name the controls below take them by.
enum picture {
  // Each enumerator is a slot of the pictures array, and kPictureCount, kept last, is its size. A
  // new picture goes before kNone and needs a row in kPictures.
  kKnob, kBg, kWhiteKeys, kBlackKeys, kSustain, kBendLast, kModLast, kHandleHorizontal, kHandle, kLightYellow,
  kLightCian, kHandleV, kHandleVertical, kEqSlider, kGainSlider, kKnobFine, kGrayNumbers, kLightMeter, kMeterOff,
  kKnobFineNumbers, kHz, kDotOff, kDotOn, kLightDarkUp, kLightDarkDown, kMute, kPresetsDrop, kPresetsSelect,
  kPresetsMove, kPresetsVDrop, kPresetsVSelect, kPresetsVMove, kPresetsNDrop, kPresetsNSelect, kPresetsNMove,
  kReversePedal, kAnimations, kHelpButtons, kEqSliderLight, kMidiCC, kMidiCCCheck, kPolyphonyDrop, kPolyphonySelect,
  kPolyphonyMove, kBenderDrop, kBenderSelect, kBenderMove, kAudition, kPickingDrop, kPickingSelect, kPickingMove,
  kHelpOn, kLogoOn,
  kNone,  // an empty bitmap: the control draws nothing there
  kPictureCount
};

// One bitmap to load: the slot it fills, its resource id, its file and its frame count. The frame
// count is 1 unless the row gives another.
struct picture_row {
  picture name;
  int id;
  const char* file;
  int frames = 1;
};

// Rows may come in any order, since each fills the slot it names. kNone has no row, so its slot
// keeps a default-constructed IBitmap.
constexpr picture_row kPictures[] = {
    {kKnob, 7101, "resources/img/knob.png", 101},
    {kBg, 7102, "resources/img/bg.png"},
    {kWhiteKeys, 7104, "resources/img/wk.png", 8},
    {kBlackKeys, 7105, "resources/img/bk.png"},
    {kSustain, 7115, "resources/img/sustain.png", 3},
    {kBendLast, 7117, "resources/img/bend_last.png", 5},
    {kModLast, 7118, "resources/img/mod_last.png", 5},
    {kHandleHorizontal, 7119, "resources/img/handle_horizontal.png", 101},
    {kHandle, 7120, "resources/img/handle.png"},
    {kLightYellow, 7121, "resources/img/light_yellow.png"},
    {kLightCian, 7122, "resources/img/light_cian.png"},
    {kHandleV, 7123, "resources/img/handle_v.png"},
    {kHandleVertical, 7124, "resources/img/handle_vertical.png", 101},
    {kEqSlider, 7125, "resources/img/eq_slider.png"},
    {kGainSlider, 7126, "resources/img/gain_slider.png"},
    {kKnobFine, 7128, "resources/img/knob_fine.png"},
    {kGrayNumbers, 7129, "resources/img/gray_numbers.png", 101},
    {kLightMeter, 7130, "resources/img/light_meter.png"},
    {kMeterOff, 7131, "resources/img/meter_off.png"},
    {kKnobFineNumbers, 7132, "resources/img/knob_fine_numbers.png", 101},
    {kHz, 7133, "resources/img/hz.png", 11},
    {kDotOff, 7135, "resources/img/dot_off.png"},
    {kDotOn, 7136, "resources/img/dot_on.png"},
    {kLightDarkUp, 7137, "resources/img/light_dark_up.png"},
    {kLightDarkDown, 7138, "resources/img/light_dark_down.png"},
    {kMute, 7139, "resources/img/mute.png"},
    {kPresetsDrop, 7140, "resources/img/presets_drop.png"},
    {kPresetsSelect, 7141, "resources/img/presets_select.png", 14},
    {kPresetsMove, 7142, "resources/img/presets_move.png", 14},
    {kPresetsVDrop, 7143, "resources/img/presetsv_drop.png"},
    {kPresetsVSelect, 7144, "resources/img/presetsv_select.png", 8},
    {kPresetsVMove, 7145, "resources/img/presetsv_move.png", 8},
    {kPresetsNDrop, 7146, "resources/img/presetsn_drop.png"},
    {kPresetsNSelect, 7147, "resources/img/presetsn_select.png", 4},
    {kPresetsNMove, 7148, "resources/img/presetsn_move.png", 4},
    {kReversePedal, 7151, "resources/img/reverse_pedal.png"},
    {kAnimations, 7152, "resources/img/animations.png"},
    {kHelpButtons, 7153, "resources/img/help_buttons.png"},
    {kEqSliderLight, 7185, "resources/img/eq_slider_light.png"},
    {kMidiCC, 7186, "resources/img/midi_cc.png"},
    {kMidiCCCheck, 7187, "resources/img/midi_cc_check.png"},
    {kPolyphonyDrop, 7189, "resources/img/polyphony_drop.png"},
    {kPolyphonySelect, 7190, "resources/img/polyphony_select.png", 8},
    {kPolyphonyMove, 7191, "resources/img/polyphony_move.png", 8},
    {kBenderDrop, 7209, "resources/img/bender_behaviour_drop.png"},
    {kBenderSelect, 7210, "resources/img/bender_behaviour_select.png", 2},
    {kBenderMove, 7211, "resources/img/bender_behaviour_move.png", 2},
    {kAudition, 7212, "resources/img/audition.png"},
    {kPickingDrop, 7216, "resources/img/picking_drop.png"},
    {kPickingSelect, 7217, "resources/img/picking_select.png", 4},
    {kPickingMove, 7218, "resources/img/picking_move.png", 4},
    {kHelpOn, 7222, "resources/img/QB_HELP_ON.png"},
    {kLogoOn, 7225, "resources/img/QB_LOGO_ON.png"},
};

// A fader of the editor, its fields in the order of the fader's constructor; a row names only
// what differs from the plain horizontal fader.
struct fader_row {
  // Position, track length and parameter index have no defaults; every row gives them.
  int x, y, len, param;
  // A row that names no pictures gets the plain horizontal look: kHandle for both handles,
  // kHandleHorizontal as the number strip, and empty window pictures.
  picture handle = kHandle, lit_handle = kHandle, number = kHandleHorizontal;
  picture window_a = kNone, window_b = kNone;
  IFaderControl::EDirection direction = IFaderControl::kHorizontal;
  bool number_option = true, window_display = false;
  int window_x = 0, window_y = 0;
  double window_low = 0, window_high = 0;
  int frame_offset = 0, bar_b_offset = 0;
  // custom_preset_on_release is on and velocity_preset_on_release off unless a row says otherwise;
  // only the gain row swaps them.
  bool custom_preset_on_release = true, velocity_preset_on_release = false;
  int widening_left = 0, widening_right = 0;
};

// The harmonic pair shares one track, Max on top of Min.
constexpr fader_row kMinHarmonicFader = {
    .x = 104, .y = 116, .len = 184, .param = kMinHarmonicMix, .direction = IFaderControl::kVertical,
    .window_low = -1, .window_high = 0.85};
// Sits on the Min fader's track at the same x, y and length. It alone shows the value window, lit
// with the cyan and dark-up pictures at 115, 297.
constexpr fader_row kMaxHarmonicFader = {
    .x = 104, .y = 116, .len = 184, .param = kMaxHarmonicMix, .window_a = kLightCian, .window_b = kLightDarkUp,
    .direction = IFaderControl::kVertical, .window_display = true, .window_x = 115, .window_y = 297,
    .window_low = 0.15, .window_high = 1000, .bar_b_offset = -6};
// The plain faders differ from the defaults only in place, length and parameter.
constexpr fader_row kDampingFader = {.x = 456, .y = 246, .len = 213, .param = kDampingForce};
constexpr fader_row kAttackFader = {.x = 979, .y = 328, .len = 232, .param = kNoteAttack};
constexpr fader_row kDetuneFader = {.x = 979, .y = 408, .len = 232, .param = kNoteDetune};
// Vertical, with the gain slider as both handles and the empty picture as number strip, and
// number_option off.
constexpr fader_row kGainFader = {
    .x = 1203, .y = 168, .len = 100, .param = kGain, .handle = kGainSlider, .lit_handle = kGainSlider,
    .number = kNone, .direction = IFaderControl::kVertical, .number_option = false,
    .custom_preset_on_release = false, .velocity_preset_on_release = true};

using pictures = std::array<IBitmap, kPictureCount>;

// A resource id and file for the one-frame format badge.
struct format_badge {
  int id;
  const char* name;
};

// AAX and standalone builds get their own badge. Every other format_kind value, known or not, gets
// the VST3 badge.
format_badge badge_for(int format_kind) {
  switch (format_kind) {
    case varnix_identity::kFormatAAX: return {7108, "resources/img/format_aax.png"};
    case varnix_identity::kFormatStandalone: return {7109, "resources/img/format_app.png"};
    default: return {7113, "resources/img/format_vst3.png"};
  }
}

// Attaches a control the editor then owns, and hands it back typed.
template <typename T>
T* attach(IGraphics& gui, T* control) {
  // The unique_ptr frees the control should AttachControl throw. Once attached, release gives it
  // up, leaving the editor as sole owner.
  std::unique_ptr<T> owned(control);
  gui.AttachControl(owned.get());
  return owned.release();
}

// Builds a fader from a row. partner is passed on, and only the Max harmonic fader is given one:
// the Min fader.
IvandrilFaderControl* attach_fader(varnix& plug, IGraphics& gui, const pictures& pic, const fader_row& r,
                                   IvandrilFaderControl* partner = nullptr) {
  // Every field of r is passed in declaration order, so a field added to fader_row must also go
  // here at its place in the constructor.
  return attach(gui, new IvandrilFaderControl(&plug, &plug, r.x, r.y, r.len, r.param, pic[r.handle],
                                              pic[r.lit_handle], pic[r.number], pic[r.window_a], pic[r.window_b],
                                              r.direction, r.number_option, r.window_display, r.window_x, r.window_y,
                                              r.window_low, r.window_high, partner, r.frame_offset, r.bar_b_offset,
                                              r.custom_preset_on_release, r.velocity_preset_on_release,
                                              r.widening_left, r.widening_right));
}

}  // namespace

// Loads every picture, then attaches the controls in stacking order and keeps, in plug's fields,
// non-owning pointers to those it reaches later.
void build_editor(varnix& plug, IGraphics& gui) {
  // The same object as plug, seen as its vandril base, for the controls that take the engine as a
  // separate pointer.
  vandril* engine = &plug;
  pictures pic;
  // A slot with no row, kNone among them, stays a default IBitmap, so passing pic[kNone] gives a
  // control nothing to draw.
  for (const picture_row& r : kPictures) pic[r.name] = gui.LoadIBitmap(r.id, r.file, r.frames);
  const format_badge badge_name = badge_for(plug.format_kind);
  // Loaded with one frame, beside pic, as its id depends on the build's format.
  const IBitmap badge = gui.LoadIBitmap(badge_name.id, badge_name.name, 1);
  std::vector<IBitmap> help_pictures;
  // One frame each, kept in kHelpPictures' order for the help overlay built near the end.
  for (const auto& [id, name] : kHelpPictures) help_pictures.push_back(gui.LoadIBitmap(id, name, 1));

  // 1-2: the neck dots, under everything.
  auto* dots = attach(gui, new IvandrilDotsControl(&plug, 0, 0, pic[kBg], pic[kDotOff]));
  // Attached second, so it lies over the plain dots in hit tests and drawing.
  auto* active_dots = attach(gui, new IvandrilActiveDotsControl(&plug, 0, 0, pic[kBg], pic[kDotOn]));
  // These and the later plug fields do not own their controls; gui does.
  plug.dots_control = dots;
  plug.active_dots_control = active_dots;

  // 3-5: format badge, version text, sample-rate lamp.
  attach(gui, new IBitmapControl(&plug, 872, 477, badge));
  {
    const IColor white(255, 255, 255, 255), entry(255, 60, 60, 60);
    // The same style serves the version text only.
    IText style(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType, nullptr,
                &entry);
    auto* version = attach(gui, new IvandrilTextControl(&plug, IRECT(1174, 494, 1050, 300), style));
    version->SetTextFromPlug("v1.5.0w");
  }
  // Uses the eleven-frame kHz picture.
  plug.sample_rate_lamp = attach(gui, new IvandrilHZControl(&plug, 980, 492, pic[kHz]));

  // 6: the on-screen keyboard.
  auto* keyboard = attach(gui, new IvandrilKeyboardControl(&plug, engine, 116, 380, 36, 4, 50, 5, pic[kWhiteKeys],
                                                           pic[kBlackKeys], kBlackKeyOffsets));
  // The same keyboard is stored in both fields.
  plug.keyboard_control = keyboard;
  plug.keyboard = keyboard;

  // 7-11: mute lamp, mute knob and pedal switch, the two last-notes knobs.
  plug.mute_lamp = attach(gui, new IvandrilMuteControl(&plug, 755, 283, pic[kMute]));
  // Attached before the pedal switch at 752, 263, which thus lies over it where they meet.
  attach(gui, new IvandrilSustainKnobControl(&plug, engine, 453, 105, kMuteBehavior, pic[kSustain], 0, 0.5));
  attach(gui, new IvandrilBooleanBitmapControl(&plug, 752, 263, kMuteNotes, pic[kReversePedal]));
  attach(gui, new IvandrilBendLastKnobControl(&plug, engine, 41, 332, kPitchBendLastNotes, pic[kBendLast], 0, 2));
  attach(gui, new IvandrilModLastKnobControl(&plug, engine, 97, 332, kModLastNotes, pic[kModLast], 0, 2));

  // 12-14: bender interval, then the harmonic pair on one track, Max on top of Min.
  attach(gui, new IvandrilBenderIntervalControl(&plug, engine, 47, 111, 184, kPitchBenderInterval, pic[kHandle],
                                                pic[kHandleHorizontal], pic[kLightYellow], pic[kLightDarkUp], 58, 312,
                                                true));
  // Min is attached first, so Max, attached after it on the same track, is hit-tested before it.
  auto* min_harmonic = attach_fader(plug, gui, pic, kMinHarmonicFader);
  auto* max_harmonic = attach_fader(plug, gui, pic, kMaxHarmonicFader, min_harmonic);
  plug.min_harmonic_fader = min_harmonic;
  plug.max_harmonic_fader = max_harmonic;
  plug.min_harmonic_window = min_harmonic;
  plug.max_harmonic_window = max_harmonic;
  // The pair keeps 15 apart: each window and each parameter's limits exclude the other's side.
  max_harmonic->SetValueWindow(0.15, max_harmonic->WindowHigh());
  min_harmonic->SetValueWindow(min_harmonic->WindowLow(), 0.85);
  // Called after both window edges are set and both faders are stored in plug.
  set_harmonic_mix_limits(plug);

  // 15-21: fine tune, polyphony, damping, picking, bender behaviour, attack, detune.
  attach(gui, new IvandrilFineTuneControl(&plug, engine, 891, 264, 122, kFineTune, pic[kKnobFine],
                                          pic[kKnobFineNumbers], 50));
  // Kept in plug, like the picking and bender selectors that follow.
  plug.polyphony_control =
      attach(gui, new IvandrilPolyphonyControl(&plug, engine, 767, 105, kPolyphony, pic[kPolyphonySelect],
                                               pic[kPolyphonyDrop], pic[kPolyphonyMove], 7, 10));
  // Not stored: nothing else reaches the damping fader.
  attach_fader(plug, gui, pic, kDampingFader);
  plug.picking_control =
      attach(gui, new IvandrilPickingControl(&plug, engine, 578, 105, kPickingBehaviour, pic[kPickingSelect],
                                             pic[kPickingDrop], pic[kPickingMove], 0, 10));
  plug.bender_control =
      attach(gui, new IvandrilBenderBehaviourControl(&plug, engine, 672, 105, kPitchBenderBehaviour, pic[kBenderSelect],
                                                     pic[kBenderDrop], pic[kBenderMove], 1, 10));
  // Attack and detune share x and length and differ only in y and parameter.
  attach_fader(plug, gui, pic, kAttackFader);
  attach_fader(plug, gui, pic, kDetuneFader);

  // 22-23: the two switches.
  attach(gui, new IvandrilBooleanBitmapControl(&plug, 1031, 449, kPerformanceMode, pic[kAnimations]));
  // The demo switch is stored and the performance switch is not.
  plug.play_demo_control = attach(gui, new IvandrilBooleanBitmapControl(&plug, 33, 28, kPlayDemoSong, pic[kAudition]));

  // 24-35: gain, meter, the ten velocity-map sliders.
  plug.gain_fader = attach_fader(plug, gui, pic, kGainFader);
  // The meter is stored in the worker, not in plug itself.
  plug.worker.meter_control = attach(gui, new IvandrilMeterControl(&plug, 1219, 168, pic[kLightMeter], pic[kMeterOff]));
  // Attached from "Velocity Map 9" at the right to "Velocity Map 0" at the left.
  for (int k = 0; k < 10; ++k) {
    // k runs 0 to 9 while the slot runs 9 down to 0, so slot, x and parameter share one index. For
    // k = 0, slot 9 gets kVelocityMap9; for k = 9, slot 0 gets kVelocityMap9 - 9. This needs the
    // ten velocity-map parameter ids to be consecutive.
    const int x = editor_positions::kVelocitySliderX[9 - k];
    // Each slider's other pictures are empty, and it is handed x + 2 beside its own x.
    plug.velocity_faders[9 - k] = attach(
        gui, new IvandrilEQControl(&plug, engine, x, 163, 119, kVelocityMap9 - k, pic[kEqSlider], pic[kEqSliderLight],
                                   pic[kNone], pic[kNone], pic[kNone], x + 2, 0, 0, 0, pic[kGrayNumbers], 0));
  }

  // 36-38: volume knob and the wheel displays.
  attach(gui, new IvandrilKnobControl(&plug, engine, 849, 215, kVolumeControl, pic[kKnob], 0, 8));
  // The bend display is built with 0.5f and the mod wheel display with 0.0f; both use the
  // dark-down picture.
  plug.pitch_bend_control =
      attach(gui, new IvandrilPitchBendControl(&plug, 57, 391, 102, pic[kLightYellow], pic[kLightDarkDown], 0.5f));
  plug.mod_wheel_control =
      attach(gui, new IvandrilModWheelControl(&plug, 115, 391, 102, pic[kLightCian], pic[kLightDarkDown], 0.0f));

  // 39-43: the neck faders, strings 5 to 1.
  for (int k = 0; k < 5; ++k)
    attach(gui, new IvandrilNeckControl(&plug, engine, 150, editor_positions::kNeckRowY[4 - k], 300, kNeckPosition5 + k,
                                        pic[kHandleV], pic[kHandleVertical], 5 - k, 8.0, 4, true));

  // 44-46: the preset selectors; the neck one is never attached, yet still hands its index on.
  auto* preset = attach(gui, new IvandrilPresetControl(&plug, engine, 149, 32, kUIPreset, pic[kPresetsSelect],
                                                       pic[kPresetsDrop], pic[kPresetsMove], plug.preset_global, 18));
  auto* velocity_preset =
      attach(gui, new IvandrilPresetVControl(&plug, engine, 447, 33, kVelocityPreset, pic[kPresetsVSelect],
                                             pic[kPresetsVDrop], pic[kPresetsVMove], plug.preset_velocity, 16));
  // The selectors are stored after both are attached.
  plug.preset_selector = preset;
  plug.velocity_preset_selector = velocity_preset;
  // Built but never attached, so gui does not own it and hit tests never reach it.
  auto neck_preset =
      std::make_unique<IvandrilPresetNControl>(&plug, engine, 656, 33, kNeckPreset, pic[kPresetsNSelect],
                                               pic[kPresetsNDrop], pic[kPresetsNMove], plug.preset_neck, 16);
  // The pointer is taken before the move; moving a unique_ptr leaves the object where it is, so
  // the pointer stays valid while plug keeps the owner.
  plug.neck_preset_selector = neck_preset.get();
  // plug's owning field is what keeps this selector alive.
  plug.neck_preset_selector_owned = std::move(neck_preset);

  // 47-63: the MIDI CC page and its sixteen fields; the factory assignments follow them.
  plug.midi_page = attach_midi_cc_page(&plug, &gui, plug.format_kind, pic[kMidiCC], pic[kMidiCCCheck]);
  // Kept after the page is attached, matching the order the comment above gives.
  plug.InitDefaultMidiCCMap();

  // 64: the help overlay, over the page.
  plug.help_overlay = attach(gui, new IvandrilHelpControlVarnix(&plug, 47, 9, pic[kHelpButtons], help_pictures));

  // 65: the notices and the start-up sequence that picks one.
  attach_notice_panels(plug, gui);

  // 66-68: logo link, help menu, and the selection overlay over everything.
  attach(gui, new Ivandril_QB_LOGO_Control(&plug, 2, 528, 118, 550, pic[kLogoOn]));
  // The help menu also receives gui itself.
  attach(gui, new Ivandril_QB_HELP_Control(&plug, 1227, 528, 1241, 550, pic[kHelpOn], &gui));
  // Attached last, so it is hit-tested before every other control. It spans from 0, 0 with the
  // background picture.
  plug.selection_overlay = attach(gui, new IvandrilSelectionControl(&plug, engine, 0, 0, pic[kBg]));
}
