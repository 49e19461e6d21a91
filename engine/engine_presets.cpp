// The engine's global, velocity and neck presets.
#include "vandril.h"

void vandril::SelectPreset(int index) {
  // Index -1 picks the last preset and skips the transport check; any other index is refused while
  // the host transport runs.
  if (index == -1)
    index = NPresets() - 1;
  else if (IsHostPlaying())
    return;  // no preset switch while the host transport runs
  // Reselecting the current preset does nothing, so the selector update and RestorePreset run only
  // on a real change.
  if (index == preset_global) return;
  preset_global = index;
  if (preset_selector) preset_selector->SetIndex(index);
  RestorePreset(preset_global);
}

void vandril::SelectVelocityPreset(int preset) {
  // -1 stands for velocity preset 7.
  const int b = preset == -1 ? 7 : preset;
  if (b == preset_velocity) return;
  preset_velocity = b;
  if (velocity_preset_selector) velocity_preset_selector->SetIndex(b);
  ApplyVelocityCurve(b);
  // Pushes velocity_map and gain into whichever of the ten velocity faders and the gain fader
  // exist, marking each dirty so it redraws.
  RefreshVelocityControls();
}

void vandril::RefreshVelocityControls() {
  for (int k = 0; k < 10; ++k) {
    if (!velocity_faders[k]) continue;
    velocity_faders[k]->SetValueFromPlug(velocity_map[k]);
    velocity_faders[k]->SetDirty(true);
  }
  if (gain_fader) {
    gain_fader->SetValueFromPlug(gain);
    gain_fader->SetDirty(true);
  }
}

void vandril::SelectNeckPreset(int preset) {
  if (preset == preset_neck) return;
  preset_neck = preset;
  if (neck_preset_selector) neck_preset_selector->SetIndex(preset);
  // A neck change reloads the instrument rather than restoring a stored preset.
  ReloadInstrument(false);
}
