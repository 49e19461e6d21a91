#pragma once
// Neck dots: marks on the pictured neck where every playable note of the current note map lies.
// The engine points the control at its note slots and clears the pointer while it rebuilds them.
#include <atomic>

#include "IBitmapControl.h"
#include "note_table_link.h"

class IvandrilDotsControl : public IBitmapControl, public note_table_link {
 public:
  // x and y are ignored: the control covers the whole editor, sized by the background.
  IvandrilDotsControl(IPlugBase* pPlug, int x, int y, const IBitmap& background, const IBitmap& dot)
      : IvandrilDotsControl(pPlug, background, dot, false) {}

  bool Draw(IGraphics* pGraphics) override;
  // May come from the audio thread: only raises a flag the editor picks up.
  void MarkForRedraw() override;
  bool IsDirty() override;

 protected:
  IvandrilDotsControl(IPlugBase* pPlug, const IBitmap& background, const IBitmap& dot, bool soundingOnly);

 private:
  IBitmap mDot;
  int mDotOffsetX = 5, mDotOffsetY = 5;
  bool mSoundingOnly;
  std::atomic<bool> mRedrawAsked{false};
};
