#pragma once
// The kit's multi-frame knob: vertical drags turn it; the value picks the frame.
#include "IControl.h"

class IKnobMultiControl : public IControl {
 public:
  enum EDirection { kVertical = 0, kHorizontal = 1 };
  IKnobMultiControl(IPlugBase* pPlug, int x, int y, int paramIdx, const IBitmap& bitmap,
                    EDirection direction = kVertical, double gearing = 4.0);

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  // Frame min(N, int((N - 1) x value + 0.5) + 1).
  bool Draw(IGraphics* pGraphics) override;
  double GetGearing() const { return mGearing; }

 protected:
  EDirection mDirection;
  double mGearing;
  IBitmap mBitmap;
};
