// The bend bar in three strokes: cover, lit segment, cover again over what lies above it.
#include "IvandrilPitchBendControl.h"

#include <algorithm>

#include "IGraphics.h"

bool IvandrilPitchBendControl::Draw(IGraphics* pGraphics) {
  // One read, so a position written mid-draw cannot split the picture.
  const float v = GetPosition();
  const int centre = mRECT.T + mTravel / 2;
  const int pointer = PointerRow(v);

  mCoverRECT.B = pointer;
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  mLitRECT.B = v < 0.5f ? pointer : centre;
  pGraphics->DrawBitmap(&mBitmap, &mLitRECT, 1, &mBlend);
  mCoverRECT.B = std::min(centre, pointer);
  pGraphics->DrawBitmap(&mCover, &mCoverRECT, 1, &mBlend);
  return true;
}
