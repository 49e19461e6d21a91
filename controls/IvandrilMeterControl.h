#pragma once
// The output level meter: a lit bar whose top is hidden by the unlit bar, so the light grows
// upward with the level the worker thread writes.
#include <atomic>

#include "IBitmapControl.h"

class IvandrilMeterControl : public IBitmapControl {
 public:
  // x and y are ignored: the meter always sits at 1219,168.
  IvandrilMeterControl(IPlugBase* pPlug, int x, int y, const IBitmap& lit, const IBitmap& cover);

  bool Draw(IGraphics* pGraphics) override;
  // Only a new level redraws the meter, not other redraw requests.
  bool IsDirty() override { return mChanged.load(std::memory_order_relaxed); }

  // peak is linear (1.0 = 0 dB); the level is the lit percentage from the dB table.
  void SetLevel(double peak);
  double GetLevel() const { return mLevel.load(std::memory_order_relaxed); }
  // The lit percentage for a linear peak.
  static double LevelForPeak(double peak);

 private:
  int mBarHeight;
  // Written by the worker, read by the editor thread without a lock; a late value shows on the
  // next redraw.
  std::atomic<double> mLevel{0.0};
  std::atomic<bool> mChanged{true};
  IBitmap mCover;
};
