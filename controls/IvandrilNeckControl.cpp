// The neck position fader: fret bands, handle places and the neck drag protocol.
#include "IvandrilNeckControl.h"

#include "vandril.h"

namespace {
// A pointer left of bound[i] (exclusive) gives position[i]; right of the last, 20. The
// fractions keep those bands clear of the next position when the value is rounded back.
constexpr int kBandRight[20] = {185, 225, 260, 295, 328, 358, 388, 413, 439, 464,
                                486, 508, 528, 544, 562, 578, 594, 608, 623, 635};
constexpr double kBandPosition[21] = {0, 1, 2, 3, 4, 5, 6, 7.1, 8, 9, 10, 11, 12, 13.1, 14.1, 15.1, 16, 17, 18, 19.1, 20};
// The handle's left edge for positions 0..19; any other position sits at kLastLeft.
constexpr int kHandleLeft[20] = {150, 198, 235, 270, 304, 335, 364, 392, 418, 443,
                                 466, 488, 508, 528, 546, 564, 580, 595, 610, 623};
constexpr int kLastLeft = 636;
}  // namespace

IvandrilNeckControl::IvandrilNeckControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx,
                                         const IBitmap& handle, const IBitmap& number, int stringNumber,
                                         double divisor, int wideningRight, bool numberOption)
    : IvandrilFaderControl(pPlug, engine, x, y, len, paramIdx, handle, handle, number, IBitmap(), IBitmap(),
                           kHorizontal, numberOption, false, 0, 0, 0.0, 0.0, nullptr, 0, 0, true, false, 0,
                           wideningRight),
      mStringNumber(stringNumber),
      mDivisor(divisor > 0.0 ? divisor : 8.0) {
  mRememberedPosition = FretEntry();
}

int IvandrilNeckControl::FretEntry() const {
  const int entry = 6 - mStringNumber;
  if (!mEngine || entry < 0 || entry > 5) return 0;
  return mEngine->neck_fret[entry];
}

void IvandrilNeckControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  if (!mEngine || mEngine->neck_drag_active) return;
  mEngine->neck_drag_active = true;
  mRememberedPosition = FretEntry();
  IvandrilFaderControl::OnMouseDown(x, y, pMod);
}

void IvandrilNeckControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (!mEngine || !mEngine->neck_drag_active) return;
  mEngine->neck_drag_active = false;
  // A position that moved forces the rebuild the hand-over below asks for, even when the
  // parameter already holds the value.
  if (FretEntry() != mRememberedPosition) mEngine->neck_changed = true;
  IvandrilFaderControl::OnMouseUp(x, y, pMod);
  SetDirty(true);
}

double IvandrilNeckControl::ValueAtPoint(int x, int) {
  for (int i = 0; i < 20; ++i)
    if (x < kBandRight[i]) return kBandPosition[i] / mDivisor;
  return kBandPosition[20] / mDivisor;
}

IRECT IvandrilNeckControl::GetHandleRECT(double value) const {
  const int position = RoundedPlain(value < 0.0 ? mValue : value);
  const int left = (position >= 0 && position < 20) ? kHandleLeft[position] : kLastLeft;
  return IRECT(left, mRECT.T, left + mHandleHeadroom, mRECT.T + mBitmap.FrameHeight());
}
