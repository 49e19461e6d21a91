#pragma once
// The sample-rate lamp: an 11-frame bitmap, one frame per known host rate and a last frame for
// any other rate.
#include <atomic>

#include "IBitmapControl.h"

class IvandrilHZControl : public IBitmapControl {
 public:
  IvandrilHZControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap);

  bool Draw(IGraphics* pGraphics) override;
  void SetSampleRate(int rate);
  // 1-based frame shown.
  int GetFrame() const { return mFrame.load(std::memory_order_relaxed); }
  static int FrameForRate(int rate);

 private:
  // Set by the plug-in's reset, read by the editor thread.
  std::atomic<int> mFrame{1};
};
