// What each preset drop-down hands the engine.
#include "IvandrilPresetControl.h"

#include "vandril.h"

void IvandrilPresetControl::OnEntryChosen(int row) {
  // Called with the chosen row even when it was already current, so the engine applies the preset
  // again.
  if (mEngine) mEngine->SelectPreset(row);
}

// Without an engine, the list always opens.
bool IvandrilPresetControl::CanOpen() { return !(mEngine && mEngine->IsHostPlaying()); }

void IvandrilPresetVControl::OnEntryChosen(int row) {
  if (mEngine) mEngine->SelectVelocityPreset(row);
}

void IvandrilPresetNControl::OnEntryChosen(int row) {
  if (mEngine) mEngine->SelectNeckPreset(row);
}
