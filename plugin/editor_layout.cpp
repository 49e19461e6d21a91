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

struct format_badge {
  int id;
  const char* name;
};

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
  std::unique_ptr<T> owned(control);
  gui.AttachControl(owned.get());
  return owned.release();
}

}  // namespace

void build_editor(varnix& plug, IGraphics& gui) {
  vandril* engine = &plug;
  auto bitmap = [&gui](int id, const char* name, int frames = 1) { return gui.LoadIBitmap(id, name, frames); };

  const IBitmap knob = bitmap(7101, "resources/img/knob.png", 101);
  const IBitmap bg = bitmap(7102, "resources/img/bg.png");
  const IBitmap wk = bitmap(7104, "resources/img/wk.png", 8);
  const IBitmap bk = bitmap(7105, "resources/img/bk.png");
  const format_badge badge_name = badge_for(plug.format_kind);
  const IBitmap badge = bitmap(badge_name.id, badge_name.name);
  const IBitmap sustain = bitmap(7115, "resources/img/sustain.png", 3);
  const IBitmap bend_last = bitmap(7117, "resources/img/bend_last.png", 5);
  const IBitmap mod_last = bitmap(7118, "resources/img/mod_last.png", 5);
  const IBitmap handle_horizontal = bitmap(7119, "resources/img/handle_horizontal.png", 101);
  const IBitmap handle = bitmap(7120, "resources/img/handle.png");
  const IBitmap light_yellow = bitmap(7121, "resources/img/light_yellow.png");
  const IBitmap light_cian = bitmap(7122, "resources/img/light_cian.png");
  const IBitmap handle_v = bitmap(7123, "resources/img/handle_v.png");
  const IBitmap handle_vertical = bitmap(7124, "resources/img/handle_vertical.png", 101);
  const IBitmap eq_slider = bitmap(7125, "resources/img/eq_slider.png");
  const IBitmap gain_slider = bitmap(7126, "resources/img/gain_slider.png");
  const IBitmap knob_fine = bitmap(7128, "resources/img/knob_fine.png");
  const IBitmap gray_numbers = bitmap(7129, "resources/img/gray_numbers.png", 101);
  const IBitmap light_meter = bitmap(7130, "resources/img/light_meter.png");
  const IBitmap meter_off = bitmap(7131, "resources/img/meter_off.png");
  const IBitmap knob_fine_numbers = bitmap(7132, "resources/img/knob_fine_numbers.png", 101);
  const IBitmap hz = bitmap(7133, "resources/img/hz.png", 11);
  const IBitmap dot_off = bitmap(7135, "resources/img/dot_off.png");
  const IBitmap dot_on = bitmap(7136, "resources/img/dot_on.png");
  const IBitmap light_dark_up = bitmap(7137, "resources/img/light_dark_up.png");
  const IBitmap light_dark_down = bitmap(7138, "resources/img/light_dark_down.png");
  const IBitmap mute = bitmap(7139, "resources/img/mute.png");
  const IBitmap presets_drop = bitmap(7140, "resources/img/presets_drop.png");
  const IBitmap presets_select = bitmap(7141, "resources/img/presets_select.png", 14);
  const IBitmap presets_move = bitmap(7142, "resources/img/presets_move.png", 14);
  const IBitmap presetsv_drop = bitmap(7143, "resources/img/presetsv_drop.png");
  const IBitmap presetsv_select = bitmap(7144, "resources/img/presetsv_select.png", 8);
  const IBitmap presetsv_move = bitmap(7145, "resources/img/presetsv_move.png", 8);
  const IBitmap presetsn_drop = bitmap(7146, "resources/img/presetsn_drop.png");
  const IBitmap presetsn_select = bitmap(7147, "resources/img/presetsn_select.png", 4);
  const IBitmap presetsn_move = bitmap(7148, "resources/img/presetsn_move.png", 4);
  const IBitmap reverse_pedal = bitmap(7151, "resources/img/reverse_pedal.png");
  const IBitmap animations = bitmap(7152, "resources/img/animations.png");
  const IBitmap help_buttons = bitmap(7153, "resources/img/help_buttons.png");
  const IBitmap eq_slider_light = bitmap(7185, "resources/img/eq_slider_light.png");
  const IBitmap midi_cc = bitmap(7186, "resources/img/midi_cc.png");
  const IBitmap midi_cc_check = bitmap(7187, "resources/img/midi_cc_check.png");
  const IBitmap polyphony_drop = bitmap(7189, "resources/img/polyphony_drop.png");
  const IBitmap polyphony_select = bitmap(7190, "resources/img/polyphony_select.png", 8);
  const IBitmap polyphony_move = bitmap(7191, "resources/img/polyphony_move.png", 8);
  const IBitmap bender_drop = bitmap(7209, "resources/img/bender_behaviour_drop.png");
  const IBitmap bender_select = bitmap(7210, "resources/img/bender_behaviour_select.png", 2);
  const IBitmap bender_move = bitmap(7211, "resources/img/bender_behaviour_move.png", 2);
  const IBitmap audition = bitmap(7212, "resources/img/audition.png");
  const IBitmap picking_drop = bitmap(7216, "resources/img/picking_drop.png");
  const IBitmap picking_select = bitmap(7217, "resources/img/picking_select.png", 4);
  const IBitmap picking_move = bitmap(7218, "resources/img/picking_move.png", 4);
  const IBitmap help_on = bitmap(7222, "resources/img/QB_HELP_ON.png");
  const IBitmap logo_on = bitmap(7225, "resources/img/QB_LOGO_ON.png");
  std::vector<IBitmap> help_pictures;
  for (const auto& [id, name] : kHelpPictures) help_pictures.push_back(bitmap(id, name));
  const IBitmap none;

  // 1-2: the neck dots, under everything.
  auto* dots = attach(gui, new IvandrilDotsControl(&plug, 0, 0, bg, dot_off));
  auto* active_dots = attach(gui, new IvandrilActiveDotsControl(&plug, 0, 0, bg, dot_on));
  plug.dots_control = dots;
  plug.active_dots_control = active_dots;

  // 3-5: format badge, version text, sample-rate lamp.
  attach(gui, new IBitmapControl(&plug, 872, 477, badge));
  {
    const IColor white(255, 255, 255, 255), entry(255, 60, 60, 60);
    IText style(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType, nullptr,
                &entry);
    auto* version = attach(gui, new IvandrilTextControl(&plug, IRECT(1174, 494, 1050, 300), style));
    version->SetTextFromPlug("v1.5.0w");
  }
  plug.sample_rate_lamp = attach(gui, new IvandrilHZControl(&plug, 980, 492, hz));

  // 6: the on-screen keyboard.
  auto* keyboard =
      attach(gui, new IvandrilKeyboardControl(&plug, engine, 116, 380, 36, 4, 50, 5, wk, bk, kBlackKeyOffsets));
  plug.keyboard_control = keyboard;
  plug.keyboard = keyboard;

  // 7-11: mute lamp, mute knob and pedal switch, the two last-notes knobs.
  plug.mute_lamp = attach(gui, new IvandrilMuteControl(&plug, 755, 283, mute));
  attach(gui, new IvandrilSustainKnobControl(&plug, engine, 453, 105, kMuteBehavior, sustain, 0, 0.5));
  attach(gui, new IvandrilBooleanBitmapControl(&plug, 752, 263, kMuteNotes, reverse_pedal));
  attach(gui, new IvandrilBendLastKnobControl(&plug, engine, 41, 332, kPitchBendLastNotes, bend_last, 0, 2));
  attach(gui, new IvandrilModLastKnobControl(&plug, engine, 97, 332, kModLastNotes, mod_last, 0, 2));

  // 12-14: bender interval, then the harmonic pair on one track, Max on top of Min.
  attach(gui, new IvandrilBenderIntervalControl(&plug, engine, 47, 111, 184, kPitchBenderInterval, handle,
                                                handle_horizontal, light_yellow, light_dark_up, 58, 312, true));
  auto* min_harmonic = attach(
      gui, new IvandrilFaderControl(&plug, engine, 104, 116, 184, kMinHarmonicMix, handle, handle, handle_horizontal,
                                    none, none, IFaderControl::kVertical, true, false, 0, 0, -1, 0.85, nullptr, 0, 0, true, false,
                                    0, 0));
  auto* max_harmonic = attach(
      gui, new IvandrilFaderControl(&plug, engine, 104, 116, 184, kMaxHarmonicMix, handle, handle, handle_horizontal,
                                    light_cian, light_dark_up, IFaderControl::kVertical, true, true, 115, 297, 0.15, 1000,
                                    min_harmonic, 0, -6, true, false, 0, 0));
  plug.min_harmonic_fader = min_harmonic;
  plug.max_harmonic_fader = max_harmonic;
  plug.min_harmonic_window = min_harmonic;
  plug.max_harmonic_window = max_harmonic;
  // The pair keeps 15 apart: each window and each parameter's limits exclude the other's side.
  max_harmonic->SetValueWindow(0.15, max_harmonic->WindowHigh());
  min_harmonic->SetValueWindow(min_harmonic->WindowLow(), 0.85);
  set_harmonic_mix_limits(plug);

  // 15-21: fine tune, polyphony, damping, picking, bender behaviour, attack, detune.
  attach(gui, new IvandrilFineTuneControl(&plug, engine, 891, 264, 122, kFineTune, knob_fine, knob_fine_numbers, 50));
  plug.polyphony_control = attach(gui, new IvandrilPolyphonyControl(&plug, engine, 767, 105, kPolyphony,
                                                                    polyphony_select, polyphony_drop, polyphony_move,
                                                                    7, 10));
  attach(gui, new IvandrilFaderControl(&plug, engine, 456, 246, 213, kDampingForce, handle, handle, handle_horizontal,
                                       none, none, IFaderControl::kHorizontal, true, false, 0, 0, 0, 0, nullptr, 0, 0, true, false,
                                       0, 0));
  plug.picking_control = attach(gui, new IvandrilPickingControl(&plug, engine, 578, 105, kPickingBehaviour,
                                                                picking_select, picking_drop, picking_move, 0, 10));
  plug.bender_control = attach(gui, new IvandrilBenderBehaviourControl(&plug, engine, 672, 105, kPitchBenderBehaviour,
                                                                       bender_select, bender_drop, bender_move, 1, 10));
  for (const auto& [y, param] : {std::pair{328, kNoteAttack}, std::pair{408, kNoteDetune}})
    attach(gui, new IvandrilFaderControl(&plug, engine, 979, y, 232, param, handle, handle, handle_horizontal, none,
                                         none, IFaderControl::kHorizontal, true, false, 0, 0, 0, 0, nullptr, 0, 0, true, false, 0, 0));

  // 22-23: the two switches.
  attach(gui, new IvandrilBooleanBitmapControl(&plug, 1031, 449, kPerformanceMode, animations));
  plug.play_demo_control = attach(gui, new IvandrilBooleanBitmapControl(&plug, 33, 28, kPlayDemoSong, audition));

  // 24-35: gain, meter, the ten velocity-map sliders.
  plug.gain_fader = attach(gui, new IvandrilFaderControl(&plug, engine, 1203, 168, 100, kGain, gain_slider, gain_slider,
                                                         none, none, none, IFaderControl::kVertical, false, false, 0, 0, 0, 0,
                                                         nullptr, 0, 0, false, true, 0, 0));
  plug.worker.meter_control = attach(gui, new IvandrilMeterControl(&plug, 1219, 168, light_meter, meter_off));
  // Attached from "Velocity Map 9" at the right to "Velocity Map 0" at the left.
  for (int k = 0; k < 10; ++k) {
    const int x = editor_positions::kVelocitySliderX[9 - k];
    plug.velocity_faders[9 - k] =
        attach(gui, new IvandrilEQControl(&plug, engine, x, 163, 119, kVelocityMap9 - k, eq_slider, eq_slider_light,
                                          none, none, none, x + 2, 0, 0, 0, gray_numbers, 0));
  }

  // 36-38: volume knob and the wheel displays.
  attach(gui, new IvandrilKnobControl(&plug, engine, 849, 215, kVolumeControl, knob, 0, 8));
  plug.pitch_bend_control = attach(gui, new IvandrilPitchBendControl(&plug, 57, 391, 102, light_yellow, light_dark_down, 0.5f));
  plug.mod_wheel_control = attach(gui, new IvandrilModWheelControl(&plug, 115, 391, 102, light_cian, light_dark_down, 0.0f));

  // 39-43: the neck faders, strings 5 to 1.
  for (int k = 0; k < 5; ++k)
    attach(gui, new IvandrilNeckControl(&plug, engine, 150, editor_positions::kNeckRowY[4 - k], 300,
                                        kNeckPosition5 + k, handle_v, handle_vertical, 5 - k, 8.0, 4, true));

  // 44-46: the preset selectors; the neck one is never attached, yet still hands its index on.
  auto* preset = attach(gui, new IvandrilPresetControl(&plug, engine, 149, 32, kUIPreset, presets_select, presets_drop,
                                                       presets_move, plug.preset_global, 18));
  auto* velocity_preset = attach(gui, new IvandrilPresetVControl(&plug, engine, 447, 33, kVelocityPreset,
                                                                 presetsv_select, presetsv_drop, presetsv_move,
                                                                 plug.preset_velocity, 16));
  plug.preset_selector = preset;
  plug.velocity_preset_selector = velocity_preset;
  auto neck_preset = std::make_unique<IvandrilPresetNControl>(&plug, engine, 656, 33, kNeckPreset, presetsn_select,
                                                              presetsn_drop, presetsn_move, plug.preset_neck, 16);
  plug.neck_preset_selector = neck_preset.get();
  plug.neck_preset_selector_owned = std::move(neck_preset);

  // 47-63: the MIDI CC page and its sixteen fields; the factory assignments follow them.
  plug.midi_page = attach_midi_cc_page(&plug, &gui, plug.format_kind, midi_cc, midi_cc_check);
  plug.InitDefaultMidiCCMap();

  // 64: the help overlay, over the page.
  plug.help_overlay = attach(gui, new IvandrilHelpControlVarnix(&plug, 47, 9, help_buttons, help_pictures));

  // 65: the notices and the start-up sequence that picks one.
  attach_notice_panels(plug, gui);

  // 66-68: logo link, help menu, and the selection overlay over everything.
  attach(gui, new Ivandril_QB_LOGO_Control(&plug, 2, 528, 118, 550, logo_on));
  attach(gui, new Ivandril_QB_HELP_Control(&plug, 1227, 528, 1241, 550, help_on, &gui));
  plug.selection_overlay = attach(gui, new IvandrilSelectionControl(&plug, engine, 0, 0, bg));
}
