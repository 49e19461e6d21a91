// The bend bar in three strokes: cover, lit segment, cover again over what lies above it.
#include "IvandrilPitchBendControl.h"

#include <algorithm>

#include "IGraphics.h"

IvandrilPitchBendControl::IvandrilPitchBendControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit,
                                                   const IBitmap& cover, float position)
    : IBitmapControl(pPlug, x, y, lit),
      mPosition(position),
      mTravel(travel),
      mLitRECT(mRECT.L, mRECT.T, mRECT.R, mRECT.T + travel),
      mCoverRECT(mLitRECT),
      mCover(cover) {}

void IvandrilPitchBendControl::SetValueFromPlug(double value) {
  mPosition.store(static_cast<float>(value), std::memory_order_relaxed);
  mValue = value;
  SetDirty(true);
}

bool IvandrilPitchBendControl::Draw(IGraphics* pGraphics) {
  // One read, so a position written mid-draw cannot split the picture.
  const float v = GetPosition();
  const float travel = static_cast<float>(mTravel);
  const int top = mRECT.T, centre = top + mTravel / 2;
  const int pointer = static_cast<int>(travel + static_cast<float>(top) - travel * v);

  mCoverRECT.B = pointer;
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  mLitRECT.B = v < 0.5f ? pointer : centre;
  pGraphics->DrawBitmap(&mBitmap, &mLitRECT, 1, &mBlend);
  mCoverRECT.B = std::min(centre, pointer);
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  return true;
}
