#pragma once
// The pitch-bend display: lights the segment between the bar's centre and the bend position,
// above the centre when bending up and below it when bending down. The engine writes the
// position (0.5 = no bend).
#include <atomic>

#include "IBitmapControl.h"

class IvandrilPitchBendControl : public IBitmapControl {
 public:
  IvandrilPitchBendControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit, const IBitmap& cover,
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
