#pragma once
// The pitch-bender interval fader: twelve fixed handle places, one per semitone, with the
// window bars showing the interval below the handle.
#include "IvandrilFaderControl.h"

class IvandrilBenderIntervalControl : public IvandrilFaderControl {
 public:
  // Vertical, no value window, custom preset on release.
  IvandrilBenderIntervalControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx,
                                const IBitmap& handle, const IBitmap& number, const IBitmap& windowA,
                                const IBitmap& windowB, int windowX, int windowY, bool numberOption);

  // The semitone band that y falls in; x does not matter.
  double ValueAtPoint(int x, int y) override;
  // The handle's place for the interval the value gives.
  IRECT GetHandleRECT(double value = -1.0) const override;
};
