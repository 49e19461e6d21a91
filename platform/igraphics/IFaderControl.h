#pragma once
// The kit's fader: a handle bitmap moving along a track, set by pointer, drag and wheel.
#include "IControl.h"

class IFaderControl : public IControl {
 public:
  enum EDirection { kVertical = 0, kHorizontal = 1 };
  IFaderControl(IPlugBase* pPlug, int x, int y, int len, int paramIdx, const IBitmap& handle,
                EDirection direction = kVertical, bool onlyHandle = false, IControl* partner = nullptr);

  void OnMouseDown(int x, int y, IMouseMod* pMod) override { SnapToMouse(x, y); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override { SnapToMouse(x, y); }
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) override;
  bool Draw(IGraphics* pGraphics) override;

  // The handle's rectangle for value (the current value when negative).
  virtual IRECT GetHandleRECT(double value = -1.0) const;
  // Value from the pointer: the handle's centre follows it.
  virtual void SnapToMouse(int x, int y);

  int GetLength() const { return mLen; }
  int GetHandleHeadroom() const { return mHandleHeadroom; }
  EDirection GetDirection() const { return mDirection; }

 protected:
  int mLen, mHandleHeadroom;
  IBitmap mBitmap;
  EDirection mDirection;
  bool mOnlyHandle;
};
