// Parameter changes: from parameter values to engine settings, presets, controller
// assignments, editor displays and reloads.
#include <algorithm>
#include <cmath>

#include "clock.h"
#include "parameter_table.h"
#include "varnix.h"

namespace {

// Unchanged for a fraction setting stored as 0..1 against a whole-number value.
bool fraction_unchanged(int v, double stored) { return std::fabs(v - 100 * stored) <= 0.00001; }

// A parameter whose change only stores its value in the engine, and the form it is kept in.
// Each is stored only when it differs, as a restore replays every parameter.
struct stored_setting {
  int param;
  int32_t vandril::*whole = nullptr;     // the value
  double vandril::*number = nullptr;     // the value, kept as a double
  double vandril::*fraction = nullptr;   // value / 100 ...
  double vandril::*complement = nullptr; // ... with 1 - value / 100 beside it
  bool vandril::*on = nullptr;           // value != 0
  bool vandril::*off = nullptr;          // value == 0
};

constexpr stored_setting kStoredSettings[] = {
    {.param = kVolumeControl, .number = &vandril::volume_target},
    {.param = kPickupControl, .fraction = &vandril::pickup_mix_target, .complement = &vandril::pickup_mix_inv},
    {.param = kMicControl, .fraction = &vandril::stroke_mix_target, .complement = &vandril::stroke_mix_inv},
    {.param = kNoteAttack, .fraction = &vandril::attack},
    {.param = kNoteAttackHeader, .on = &vandril::attack_header},
    {.param = kNoteDetune, .whole = &vandril::detune},
    {.param = kFineTune, .number = &vandril::fine_tune},
    {.param = kPitchBendLastNotes, .whole = &vandril::bend_last_notes},
    {.param = kModLastNotes, .whole = &vandril::mod_last_notes},
    {.param = kPerformanceMode, .off = &vandril::ui_animations},
    {.param = kLinkModAndBend, .on = &vandril::link_mod_and_bend},
    {.param = kDampingForce, .whole = &vandril::damping_force},
};

}  // namespace

void varnix::SelectDemoSongFor(int preset) {
  if (OnAudioThread())
    worker.RequestDemoSong(preset);
  else
    worker.SelectDemoSong(preset);
}

void varnix::ResetPlayControl() {
  vandril::ResetPlayControl();
  IParam* p = GetParam(kPlayDemoSong);
  if (p && p->Value() != 0) {
    p->Set(0);
    BeginInformHostOfParamChange(kPlayDemoSong);
    InformHostOfParamChange(kPlayDemoSong, 0);
    EndInformHostOfParamChange(kPlayDemoSong);
  }
}

void varnix::SyncVelocityParameters() {
  auto sync = [&](int idx, double value) {
    IParam* p = GetParam(idx);
    // The settings are whole numbers; a parameter that already rounds to one (a host's 37.4 for
    // 37) keeps its value and is not sent back to the host.
    if (!p || std::fabs(p->Value() - value) < 0.5) return;
    p->Set(value);
    BeginInformHostOfParamChange(idx);
    InformHostOfParamChange(idx, p->GetNormalized());
    EndInformHostOfParamChange(idx);
  };
  if (!velocity_preset_selector) sync(kVelocityPreset, preset_velocity);
  if (!gain_fader) sync(kGain, std::round(gain * 100 * 1e6) / 1e6);
  for (int k = 0; k < 10; ++k)
    if (!velocity_faders[k]) sync(kVelocityMap0 + k, std::round(velocity_map[k] * 100 * 1e6) / 1e6);
}

void varnix::StopDemoSongSequence() {
  // The waits let the player finish the event it is sending; the audio thread never waits.
  const bool may_wait = !OnAudioThread();
  if (worker.demo_playing) {
    worker.demo_playing = false;
    if (worker.demo_callback) {
      if (may_wait) sleep_ms(10);
      StopAllVoices();
      RestoreMuteState();
    }
  }
  if (may_wait) sleep_ms(10);
  ResetPlayControl();
}

void varnix::OnParamReset() {
  critical_section_guard lock(mMutex);
  replaying_parameters = true;
  varnix_api::OnParamReset();
  replaying_parameters = false;
  if (!reversed_sustain) {
    cc64_mute = false;
    if (ui_animations && mute_lamp) mute_lamp->SetOn(false);
  }
}

void varnix::OnParamChange(int paramIdx) {
  critical_section_guard lock(mMutex);
  param_change_mark mark(*this, paramIdx);
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  const double value = param->Value();
  if (!std::isfinite(value)) return;
  const int v = static_cast<int>(std::lround(value));  // halves away from zero

  if (paramIdx >= kFirstLearnProxy) return OnLearnProxyChange(paramIdx);
  if (paramIdx >= kFirstCCParam) return OnControllerNumberChange(paramIdx, *param, v);
  if (StoreSetting(paramIdx, v)) return;

  switch (paramIdx) {
    case kPolyphony: return OnPolyphonyChange(v);
    case kNeckPosition5:
    case kNeckPosition4:
    case kNeckPosition3:
    case kNeckPosition2:
    case kNeckPosition1: return OnNeckPositionChange(paramIdx, v);
    case kPitchBenderInterval:
      if (v != bend_interval) bend_interval = std::clamp(v, 1, 12);
      return;
    case kMinHarmonicMix: return OnMinHarmonicMixChange(v);
    case kMaxHarmonicMix: return OnMaxHarmonicMixChange(v);
    case kMuteBehavior: return OnMuteBehaviorChange(v);
    case kMuteNotes: return OnMuteNotesChange(v);
    case kPlayExtrapolatedNotes:
      if (v != (play_extrapolated ? 1 : 0)) {
        ResetVoices();
        play_extrapolated = v != 0;
      }
      return;
    case kGain:
    case kVelocityMap0:
    case kVelocityMap1:
    case kVelocityMap2:
    case kVelocityMap3:
    case kVelocityMap4:
    case kVelocityMap5:
    case kVelocityMap6:
    case kVelocityMap7:
    case kVelocityMap8:
    case kVelocityMap9: return OnVelocitySettingChange(paramIdx, v);
    case kUIPreset: return OnUIPresetChange(v);
    case kVelocityPreset:
      if (v != preset_velocity) {
        SelectVelocityPreset(v);
        if (!replaying_parameters) SyncVelocityParameters();
      }
      return;
    case kNeckPreset:
      if (v != preset_neck) SelectNeckPreset(v);
      return;
    case kPlayDemoSong: return OnPlayDemoSongChange(v);
    case kShorterSamples:
      if (v != (shorter_samples ? 1 : 0)) {
        shorter_samples = v != 0;
        ReloadInstrument(true);
      }
      return;
    case kPitchBenderBehaviour:
      if (v != bender_behaviour) {
        bender_behaviour = v;
        if (bender_control) bender_control->SetSelection(v);
      }
      return;
    case kPickingBehaviour: return OnPickingBehaviourChange(v);
    case kSelectedPickup:
      // The selections stay as constructed (first and fifth pickup): forcing both to one pickup
      // would leave "Pickup Control" nothing to crossfade.
      MarkPickupGroupsInUse();
      return;
    case kSelectedInstrument: return OnSelectedInstrumentChange(v);
    case kPinchHarmonicDefault:
    case kPinchHarmonicSecond:
    case kPinchHarmonicThird:
    case kPinchHarmonicFifth:
    case kPinchHarmonicSeventh:
    case kPinchHarmonicOctave: return OnPinchHarmonicChange(paramIdx, v);
    default: return;  // "Rig" parameters and reserved ones are stored only
  }
}

bool varnix::StoreSetting(int paramIdx, int v) {
  for (const stored_setting& s : kStoredSettings) {
    if (s.param != paramIdx) continue;
    if (s.whole && v != this->*s.whole) this->*s.whole = v;
    if (s.number && this->*s.number != v) this->*s.number = v;
    if (s.fraction && !fraction_unchanged(v, this->*s.fraction)) {
      this->*s.fraction = v / 100.0;
      if (s.complement) this->*s.complement = 1 - v / 100.0;
    }
    if (s.on && v != (this->*s.on ? 1 : 0)) this->*s.on = v != 0;
    if (s.off && v != (this->*s.off ? 0 : 1)) this->*s.off = v == 0;
    return true;
  }
  return false;
}

void varnix::OnLearnProxyChange(int paramIdx) {
  // A restore replays every proxy: that is no controller arriving, and would teach the armed
  // field the first proxy's controller.
  if (!replaying_parameters && midi_page && midi_page->IsPageOpen() && midi_page->HasArmedField())
    midi_page->ApplyLearnedCC(paramIdx - kLearnProxyOffset, false);
}

void varnix::OnControllerNumberChange(int paramIdx, IParam& param, int v) {
  const int target = cc_assignment_target(paramIdx);
  // Controllers up to 119 can be assigned on the MIDI CC page, so a restore must take them all.
  // While the MIDI CC page is open its field keeps a refused number, shown as taken, so that
  // stepping can pass over it; closing the page gives it up.
  const bool page_open = midi_page && midi_page->IsPageOpen();
  if (target >= 0 && v >= 0 && v <= 119 && mCCMap[v] != target && !AssignMidiCC(v, target, paramIdx) &&
      !page_open) {
    // A fixed entry (the host's wheel and pedal in the VST3 build) refused it: show the
    // controller that does drive the target, not one that never will.
    double shown = param.GetDefault();
    for (int c = 0; c < 128; ++c)
      if (mCCMap[c] == target) {
        shown = c;
        break;
      }
    param.Set(shown);
  }
}

void varnix::OnPolyphonyChange(int v) {
  if (v == polyphony) return;
  polyphony = v;
  if (polyphony_control) polyphony_control->SetPolyphony(v);
}

void varnix::OnNeckPositionChange(int paramIdx, int v) {
  int& entry = neck_fret[paramIdx - kNeckPosition5 + 1];
  if (v == entry && !neck_changed && !note_map_stale) return;
  neck_changed = false;
  entry = v;
  ReloadInstrument(false);
}

// The harmonic pair keeps 15 apart: each side moves the facing limit of the other.
void varnix::OnMinHarmonicMixChange(int v) {
  if (fraction_unchanged(v, mod_min)) return;
  mod_min = v / 100.0;
  if (ui_animations) ShowModWheel();
  if (min_harmonic_fader) min_harmonic_fader->SetValueFromPlug(v / 100.0);
  const double lower = (v + 15) / 100.0;
  IParam* max = GetParam(kMaxHarmonicMix);
  // Only the side facing the other fader moves; the far bound stays as the editor set it.
  if (max_harmonic_window) max_harmonic_window->SetValueWindow(lower, max_harmonic_window->WindowUpper());
  max->SetNormalizedLimits(lower, max->NormalizedUpper(), true);
}

void varnix::OnMaxHarmonicMixChange(int v) {
  if (fraction_unchanged(v, mod_max)) return;
  mod_max = v / 100.0;
  if (max_harmonic_fader) max_harmonic_fader->SetValueFromPlug(v / 100.0);
  const double upper = (v - 15) / 100.0;
  IParam* min = GetParam(kMinHarmonicMix);
  if (min_harmonic_window) min_harmonic_window->SetValueWindow(min_harmonic_window->WindowLower(), upper);
  min->SetNormalizedLimits(min->NormalizedLower(), upper, true);
}

void varnix::OnMuteBehaviorChange(int v) {
  if (v == mute_behavior) return;
  ResetVoices();
  SaveMuteState();
  mute_behavior = v;
  if (v == 0 || v == 1) sustain_held = false;
  if (v == 2) RestoreMuteState();
}

void varnix::OnMuteNotesChange(int v) {
  if (v == (reversed_sustain ? 1 : 0)) return;
  if (worker.demo_playing) StopDemoSongSequence();
  reversed_sustain = v != 0;
  cc64_mute = !cc64_mute;
  if (ui_animations && mute_lamp) mute_lamp->SetOn(cc64_mute);
}

// "Gain" and the ten velocity-map values: a change makes the velocity preset custom.
void varnix::OnVelocitySettingChange(int paramIdx, int v) {
  double& stored = paramIdx == kGain ? gain : velocity_map[paramIdx - kVelocityMap0];
  if (fraction_unchanged(v, stored)) return;
  // Store first, so the faders refreshed by the switch to the custom preset show the new value.
  stored = v / 100.0;
  SelectVelocityPreset(-1);
  if (!replaying_parameters) SyncVelocityParameters();
}

void varnix::OnUIPresetChange(int v) {
  // A restored state names the preset it was saved on: that preset is current again,
  // without loading it over the restored values.
  if (replaying_parameters && v >= 0 && v < varnix_api::NPresets()) mCurrentPresetIdx = v;
  if (v == preset_global) return;
  if (worker.demo_playing) StopDemoSongSequence();
  SaveMuteState();
  preset_global = v;
  SelectDemoSongFor(v);
  if (preset_selector) preset_selector->SetIndex(v);
  // Replaying a restored state: the values just restored stand; only the index follows.
  if (!replaying_parameters && varnix_api::RestorePreset(v)) {
    BeginInformHostOfParamChange(kUIPreset);
    EndInformHostOfParamChange(kUIPreset);
  }
  RestoreMuteState();
}

void varnix::OnPlayDemoSongChange(int v) {
  if (v == (demo_song_on ? 1 : 0)) return;
  demo_song_on = v != 0;
  if (demo_song_on) {
    worker.Start();
    if (!worker.demo_playing) {
      if (worker.demo_callback) worker.demo_callback->SaveMuteState();
      worker.RestartDemoSongClock(true);
      worker.demo_playing = true;
    }
  } else {
    worker.StopDemoSong(/*may_wait=*/!OnAudioThread());
  }
}

void varnix::OnPickingBehaviourChange(int v) {
  if (v == picking_behaviour) return;
  picking_behaviour = v;
  last_stroke_up = false;
  for (int k = 0; k < 6; ++k) stroke_time[k] = stroke_string[k] = 0;
  if (picking_control) picking_control->SetSelection(v);
}

void varnix::OnSelectedInstrumentChange(int v) {
  // Never waits on the audio thread; the reload below, when the choice changes, does by design.
  const int count = LoadedInstrumentCount();
  int chosen = v >= count ? count - 1 : v;
  if (chosen < 0) chosen = 0;
  if (chosen != selected_instrument) SelectInstrument(chosen);
}

void varnix::OnPinchHarmonicChange(int paramIdx, int v) {
  if (paramIdx == kPinchHarmonicDefault) {
    if (!fraction_unchanged(v, harmonic_weights[5][0])) {
      harmonic_weights[5][0] = 1.0;
      harmonic_weights[5][1] = 0.0;
    }
    return;
  }
  double* pair = harmonic_weights[paramIdx - kPinchHarmonicSecond];
  if (!fraction_unchanged(v, pair[0])) {
    pair[0] = v / 100.0;
    pair[1] = 1 - v / 100.0;
  }
}
