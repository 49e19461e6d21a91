#pragma once
// The mod-wheel display: a lit bar whose top is covered by a dark bar, so the light rises from
// the bottom as the wheel moves up. The engine writes the position.
#include <atomic>

#include "IBitmapControl.h"

class IvandrilModWheelControl : public IBitmapControl {
 public:
  IvandrilModWheelControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit, const IBitmap& cover,
                          float position);

  bool Draw(IGraphics* pGraphics) override;
  // The engine's writer: stores the position and marks the display, from the first call on.
  void SetValueFromPlug(double value) override;
  float GetPosition() const { return mPosition.load(std::memory_order_relaxed); }

 private:
  // Written from the audio thread, read by the editor thread.
  std::atomic<float> mPosition;
  int mTravel;
  IRECT mLitRECT, mCoverRECT;
  IBitmap mCover;
};
