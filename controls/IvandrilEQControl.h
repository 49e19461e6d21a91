#pragma once
// A velocity-map slider: a fader with the value as a number in a strip beside the handle, and
// a lit handle while the render hears notes of its velocity band.
#include "IvandrilFaderControl.h"

class IvandrilEQControl : public IvandrilFaderControl {
 public:
  // Vertical, no number option, custom preset on release. The draw and target rectangles reach
  // 15 pixels below the track for the strip at the handle's lowest place.
  IvandrilEQControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx, const IBitmap& handle,
                    const IBitmap& litHandle, const IBitmap& number, const IBitmap& windowA, const IBitmap& windowB,
                    int stripX, int windowY, double windowLow, double windowHigh, const IBitmap& strip,
                    int wideningLeft);

  bool Draw(IGraphics* pGraphics) override;

 private:
  IBitmap mStrip;
};
