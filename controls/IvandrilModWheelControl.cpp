// The mod wheel's bar: lit bitmap, then the cover down to the wheel position.
#include "IvandrilModWheelControl.h"

#include "IGraphics.h"

bool IvandrilModWheelControl::Draw(IGraphics* pGraphics) {
  pGraphics->DrawBitmap(&mBitmap, &mLitRECT, 1, &mBlend);
  mCoverRECT.B = PointerRow(GetPosition());
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  return true;
}
