// Knob turning, reset and the switch to the custom preset on release.
#include "IvandrilKnobControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "vandril.h"

IvandrilKnobControl::IvandrilKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx,
                                         const IBitmap& bitmap, int /*unused*/, double gearing)
    : IKnobMultiControl(pPlug, x, y, paramIdx, bitmap, kVertical, gearing), mEngine(engine) {}

// Alt-drags are dropped, so the knob keeps its value until the Alt-release resets it.
void IvandrilKnobControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  if (pMod && pMod->A) return;  // Alt belongs to the reset on release
  mDragging = true;
  IKnobMultiControl::OnMouseDrag(x, y, dX, dY, pMod);
}

void IvandrilKnobControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  mDragging = false;
  // Alt-release sets the default; any release then calls SelectPreset(-1).
  if (pMod && pMod->A) ResetToDefault();
  // Even a plain click counts as the user's own setting.
  if (mEngine) mEngine->SelectPreset(-1);
}

void IvandrilKnobControl::OnPressCancelled(bool keepChanges) {
  mDragging = false;
  // A cancelled press leaves the preset alone unless its changes are kept and it actually changed
  // the value.
  if (keepChanges && PressChangedValue() && mEngine) mEngine->SelectPreset(-1);
}

void IvandrilKnobControl::ResetToDefault() {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  const double range = p->GetMax() - p->GetMin();
  // Inverts the parameter's shape: min 0, max 10, default 2.5, shape 2 gives 0.25^(1/2) = 0.5; a
  // zero range gives 0 instead of dividing by zero.
  mValue = range > 0.0 ? std::pow((p->GetDefault() - p->GetMin()) / range, 1.0 / p->GetShape()) : 0.0;
  SetDirty(true);
}

bool IvandrilKnobControl::Draw(IGraphics* pGraphics) {
  // Frames are 1-based: with 61 frames and value 0.5, lround(60 * 0.5) = 30 gives frame 31; a
  // bitmap with no frames counts as one, and the clamp keeps values outside 0..1 on the strip.
  const int frames = std::max(mBitmap.N, 1);
  const int n = static_cast<int>(std::lround((frames - 1) * mValue));
  const int frame = std::clamp(n + 1, 1, frames);
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, frame, &mBlend);
}
