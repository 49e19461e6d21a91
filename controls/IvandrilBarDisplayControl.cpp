/*
 * Keeps a position the engine may write from any thread apart from the kit's value, and turns a
 * position in 0..1 into a pixel row of the travel; the lit and cover rectangles both start as the
 * control's top travel rows.
 */
#include "IvandrilBarDisplayControl.h"

IvandrilBarDisplayControl::IvandrilBarDisplayControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit,
                                                     const IBitmap& cover, float position)
    : IBitmapControl(pPlug, x, y, lit),
      mPosition(position),
      mTravel(travel),
      mLitRECT(mRECT.L, mRECT.T, mRECT.R, mRECT.T + travel),
      mCoverRECT(mLitRECT),
      mCover(cover) {}

void IvandrilBarDisplayControl::SetValueFromPlug(double value) {
  mPosition.store(static_cast<float>(value), std::memory_order_relaxed);
  IBitmapControl::SetValueFromPlug(value);
}

// The position is stored already; a posted value only brings the kit's value and the redraw.
void IvandrilBarDisplayControl::ShowValueFromPlug(double value) {
  mValue = value;
  SetDirty(false);
}

int IvandrilBarDisplayControl::PointerRow(float position) const {
  const float travel = static_cast<float>(mTravel);
  // With a travel of 100 and a top of 20, position 0.25 gives row 95.
  return static_cast<int>(travel + static_cast<float>(mRECT.T) - travel * position);
}
