// The pitch-bender interval fader: pointer bands and handle places by semitone.
#include "IvandrilBenderIntervalControl.h"

namespace {
// A pointer above bottom[i] (exclusive) gives value[i]; below the last band, 1 semitone.
// Stored into 1..12, each value rounds to one whole semitone, 12 at the top.
constexpr int kBandBottom[11] = {122, 137, 152, 168, 184, 199, 215, 229, 246, 261, 277};
constexpr float kBandValue[12] = {1.0f,       0.9166667f, 0.8333334f, 0.75f,      0.6666667f, 0.5833334f,
                                  0.4916667f, 0.4083334f, 0.2916667f, 0.2083333f, 0.125f,     0.0416667f};
// The handle's top for 1..12 semitones.
constexpr int kHandleTop[13] = {111, 282, 266, 250, 235, 219, 204, 188, 173, 157, 142, 126, 111};
}  // namespace

IvandrilBenderIntervalControl::IvandrilBenderIntervalControl(IPlugBase* pPlug, vandril* engine, int x, int y,
                                                             int len, int paramIdx, const IBitmap& handle,
                                                             const IBitmap& number, const IBitmap& windowA,
                                                             const IBitmap& windowB, int windowX, int windowY,
                                                             bool numberOption)
    : IvandrilFaderControl(pPlug, engine, x, y, len, paramIdx, handle, handle, number, windowA, windowB, kVertical,
                           numberOption, true, windowX, windowY, 0.0, 0.0, nullptr, 0, 0, true, false, 0, 0) {}

double IvandrilBenderIntervalControl::ValueAtPoint(int, int y) {
  for (int i = 0; i < 11; ++i)
    if (y < kBandBottom[i]) return kBandValue[i];
  return kBandValue[11];
}

IRECT IvandrilBenderIntervalControl::GetHandleRECT(double value) const {
  const int semitones = RoundedPlain(value < 0.0 ? mValue : value);
  const int top = (semitones >= 1 && semitones <= 12) ? kHandleTop[semitones] : kHandleTop[0];
  return IRECT(mRECT.L, top, mRECT.L + mBitmap.FrameWidth(), top + mHandleHeadroom);
}
