#pragma once
// What the mod-wheel and pitch-bend displays share: a lit bar and a dark cover over a travel
// of rows, and a position the engine writes from the audio thread.
#include <atomic>

#include "IBitmapControl.h"

class IvandrilBarDisplayControl : public IBitmapControl {
 public:
  IvandrilBarDisplayControl(IPlugBase* pPlug, int x, int y, int travel, const IBitmap& lit, const IBitmap& cover,
                            float position);

  // The engine's writer, any thread: stores the position and marks the display, from the first
  // call on.
  void SetValueFromPlug(double value) override;
  float GetPosition() const { return mPosition.load(std::memory_order_relaxed); }

 protected:
  void ShowValueFromPlug(double value) override;
  // The row the position points at: the bottom of the travel at 0, its top at 1.
  int PointerRow(float position) const;

  // Written from the audio thread, read by the editor thread.
  std::atomic<float> mPosition;
  int mTravel;
  IRECT mLitRECT, mCoverRECT;
  IBitmap mCover;
};
