// Toggling and drawing of the on/off switches.
#include "IvandrilBooleanBitmapControl.h"

#include "IGraphics.h"

IvandrilBooleanBitmapControl::IvandrilBooleanBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx,
                                                           const IBitmap& bitmap)
    : IBitmapControl(pPlug, x, y, paramIdx, bitmap) {}

void IvandrilBooleanBitmapControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  // Only exactly 0 counts as off here, so a stored 0.7 toggles to 0.
  mValue = mValue == 0.0 ? 1.0 : 0.0;
  SetDirty(true);
}

bool IvandrilBooleanBitmapControl::Draw(IGraphics* pGraphics) {
  // At 0.5 and up frame 1 is drawn over the background; below that nothing is drawn.
  if (mValue >= 0.5) return pGraphics->DrawBitmap(&mBitmap, &mRECT, 1, &mBlend);
  return true;
}
