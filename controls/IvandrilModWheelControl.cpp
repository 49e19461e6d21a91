// The mod wheel's bar: lit bitmap, then the cover down to the wheel position.
#include "IvandrilModWheelControl.h"

#include "IGraphics.h"

IvandrilModWheelControl::IvandrilModWheelControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit,
                                                 const IBitmap& cover, float position)
    : IBitmapControl(pPlug, x, y, lit),
      mPosition(position),
      mTravel(travel),
      mLitRECT(mRECT.L, mRECT.T, mRECT.R, mRECT.T + travel),
      mCoverRECT(mLitRECT),
      mCover(cover) {}

void IvandrilModWheelControl::SetValueFromPlug(double value) {
  mPosition.store(static_cast<float>(value), std::memory_order_relaxed);
  mValue = value;
  SetDirty(true);
}

bool IvandrilModWheelControl::Draw(IGraphics* pGraphics) {
  pGraphics->DrawBitmap(&mBitmap, &mLitRECT, 1, &mBlend);
  const float travel = static_cast<float>(mTravel);
  mCoverRECT.B = static_cast<int>(travel + static_cast<float>(mCoverRECT.T) - travel * GetPosition());
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  return true;
}
