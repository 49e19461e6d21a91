// Parameter changes: from parameter values to engine settings, presets, controller
// assignments, editor displays and reloads.
#include <cmath>

#include "clock.h"
#include "parameter_table.h"
#include "varnix.h"

namespace {

// Unchanged for a fraction setting stored as 0..1 against a whole-number value.
bool fraction_unchanged(int v, double stored) { return std::fabs(v - 100 * stored) <= 0.00001; }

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

  if (paramIdx >= kFirstLearnProxy) {
    // A restore replays every proxy: that is no controller arriving, and would teach the armed
    // field the first proxy's controller.
    if (!replaying_parameters && midi_page && midi_page->IsPageOpen() && midi_page->HasArmedField())
      midi_page->ApplyLearnedCC(paramIdx - kLearnProxyOffset, false);
    return;
  }

  if (paramIdx >= kFirstCCParam) {
    const int target = cc_assignment_target(paramIdx);
    // Controllers up to 119 can be assigned on the MIDI CC page, so a restore must take them all.
    // While the MIDI CC page is open its field keeps a refused number, shown as taken, so that
    // stepping can pass over it; closing the page gives it up.
    const bool page_open = midi_page && midi_page->IsPageOpen();
    if (target >= 0 && v >= 0 && v <= 119 && mCCMap[v] != target && !AssignMidiCC(v, target, paramIdx) &&
        !page_open) {
      // A fixed entry (the host's wheel and pedal in the VST3 build) refused it: show the
      // controller that does drive the target, not one that never will.
      double shown = param->GetDefault();
      for (int c = 0; c < 128; ++c)
        if (mCCMap[c] == target) {
          shown = c;
          break;
        }
      param->Set(shown);
    }
    return;
  }

  switch (paramIdx) {
    case kPolyphony:
      if (v != polyphony) {
        polyphony = v;
        if (polyphony_control) polyphony_control->SetPolyphony(v);
      }
      break;
    case kVolumeControl:
      if (volume_target != v) volume_target = v;
      break;
    case kPickupControl:
      if (!fraction_unchanged(v, pickup_mix_target)) {
        pickup_mix_target = v / 100.0;
        pickup_mix_inv = 1 - v / 100.0;
      }
      break;
    case kMicControl:
      if (!fraction_unchanged(v, stroke_mix_target)) {
        stroke_mix_target = v / 100.0;
        stroke_mix_inv = 1 - v / 100.0;
      }
      break;
    case kNeckPosition5:
    case kNeckPosition4:
    case kNeckPosition3:
    case kNeckPosition2:
    case kNeckPosition1: {
      int& entry = neck_fret[paramIdx - kNeckPosition5 + 1];
      if (v == entry && !neck_changed && !note_map_stale) break;
      neck_changed = false;
      entry = v;
      ReloadInstrument(false);
      break;
    }
    case kNoteAttack:
      if (!fraction_unchanged(v, attack)) attack = v / 100.0;
      break;
    case kNoteAttackHeader:
      if (v != (attack_header ? 1 : 0)) attack_header = v != 0;
      break;
    case kNoteDetune:
      if (v != detune) detune = v;
      break;
    case kFineTune:
      if (v != fine_tune) fine_tune = v;
      break;
    case kPitchBenderInterval:
      if (v != bend_interval) bend_interval = std::clamp(v, 1, 12);
      break;
    case kMinHarmonicMix:
      if (!fraction_unchanged(v, mod_min)) {
        mod_min = v / 100.0;
        if (ui_animations) ShowModWheel();
        if (min_harmonic_fader) min_harmonic_fader->SetValueFromPlug(v / 100.0);
        const double lower = (v + 15) / 100.0;
        IParam* max = GetParam(kMaxHarmonicMix);
        // Only the side facing the other fader moves; the far bound stays as the editor set it.
        if (max_harmonic_window) max_harmonic_window->SetValueWindow(lower, max_harmonic_window->WindowUpper());
        max->SetNormalizedLimits(lower, max->NormalizedUpper(), true);
      }
      break;
    case kMaxHarmonicMix:
      if (!fraction_unchanged(v, mod_max)) {
        mod_max = v / 100.0;
        if (max_harmonic_fader) max_harmonic_fader->SetValueFromPlug(v / 100.0);
        const double upper = (v - 15) / 100.0;
        IParam* min = GetParam(kMinHarmonicMix);
        if (min_harmonic_window) min_harmonic_window->SetValueWindow(min_harmonic_window->WindowLower(), upper);
        min->SetNormalizedLimits(min->NormalizedLower(), upper, true);
      }
      break;
    case kMuteBehavior:
      if (v != mute_behavior) {
        ResetVoices();
        SaveMuteState();
        mute_behavior = v;
        if (v == 0 || v == 1) sustain_held = false;
        if (v == 2) RestoreMuteState();
      }
      break;
    case kMuteNotes:
      if (v != (reversed_sustain ? 1 : 0)) {
        if (worker.demo_playing) StopDemoSongSequence();
        reversed_sustain = v != 0;
        cc64_mute = !cc64_mute;
        if (ui_animations && mute_lamp) mute_lamp->SetOn(cc64_mute);
      }
      break;
    case kPitchBendLastNotes:
      if (v != bend_last_notes) bend_last_notes = v;
      break;
    case kModLastNotes:
      if (v != mod_last_notes) mod_last_notes = v;
      break;
    case kPlayExtrapolatedNotes:
      if (v != (play_extrapolated ? 1 : 0)) {
        ResetVoices();
        play_extrapolated = v != 0;
      }
      break;
    case kGain:
      if (!fraction_unchanged(v, gain)) {
        // Store first, so the faders refreshed by the switch to the custom preset show the new value.
        gain = v / 100.0;
        SelectVelocityPreset(-1);
        if (!replaying_parameters) SyncVelocityParameters();
      }
      break;
    case kVelocityMap0:
    case kVelocityMap1:
    case kVelocityMap2:
    case kVelocityMap3:
    case kVelocityMap4:
    case kVelocityMap5:
    case kVelocityMap6:
    case kVelocityMap7:
    case kVelocityMap8:
    case kVelocityMap9:
      if (!fraction_unchanged(v, velocity_map[paramIdx - kVelocityMap0])) {
        velocity_map[paramIdx - kVelocityMap0] = v / 100.0;
        SelectVelocityPreset(-1);
        if (!replaying_parameters) SyncVelocityParameters();
      }
      break;
    case kUIPreset:
      // A restored state names the preset it was saved on: that preset is current again,
      // without loading it over the restored values.
      if (replaying_parameters && v >= 0 && v < varnix_api::NPresets()) mCurrentPresetIdx = v;
      if (v != preset_global) {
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
      break;
    case kVelocityPreset:
      if (v != preset_velocity) {
        SelectVelocityPreset(v);
        if (!replaying_parameters) SyncVelocityParameters();
      }
      break;
    case kNeckPreset:
      if (v != preset_neck) SelectNeckPreset(v);
      break;
    case kPerformanceMode:
      if (v != (ui_animations ? 0 : 1)) ui_animations = v == 0;
      break;
    case kPlayDemoSong:
      if (v != (demo_song_on ? 1 : 0)) {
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
      break;
    case kLinkModAndBend:
      if (v != (link_mod_and_bend ? 1 : 0)) link_mod_and_bend = v != 0;
      break;
    case kShorterSamples:
      if (v != (shorter_samples ? 1 : 0)) {
        shorter_samples = v != 0;
        ReloadInstrument(true);
      }
      break;
    case kPitchBenderBehaviour:
      if (v != bender_behaviour) {
        bender_behaviour = v;
        if (bender_control) bender_control->SetSelection(v);
      }
      break;
    case kPickingBehaviour:
      if (v != picking_behaviour) {
        picking_behaviour = v;
        last_stroke_up = false;
        for (int k = 0; k < 6; ++k) stroke_time[k] = stroke_string[k] = 0;
        if (picking_control) picking_control->SetSelection(v);
      }
      break;
    case kDampingForce:
      if (v != damping_force) damping_force = v;
      break;
    case kSelectedPickup:
      // The selections stay as constructed (first and fifth pickup): forcing both to one pickup
      // would leave "Pickup Control" nothing to crossfade.
      MarkPickupGroupsInUse();
      break;
    case kSelectedInstrument: {
      // Never waits on the audio thread; the reload below, when the choice changes, does by design.
      const int count = LoadedInstrumentCount();
      int chosen = v >= count ? count - 1 : v;
      if (chosen < 0) chosen = 0;
      if (chosen != selected_instrument) SelectInstrument(chosen);
      break;
    }
    case kPinchHarmonicDefault:
      if (!fraction_unchanged(v, harmonic_weights[5][0])) {
        harmonic_weights[5][0] = 1.0;
        harmonic_weights[5][1] = 0.0;
      }
      break;
    case kPinchHarmonicSecond:
    case kPinchHarmonicThird:
    case kPinchHarmonicFifth:
    case kPinchHarmonicSeventh:
    case kPinchHarmonicOctave: {
      double* pair = harmonic_weights[paramIdx - kPinchHarmonicSecond];
      if (!fraction_unchanged(v, pair[0])) {
        pair[0] = v / 100.0;
        pair[1] = 1 - v / 100.0;
      }
      break;
    }
    default:
      break;  // "Rig" parameters and reserved ones are stored only
  }
}
