#pragma once
// An on/off switch bound to a 0/1 parameter: each release toggles it, and its bitmap shows only
// while it is on (the background shows the off state).
#include "IBitmapControl.h"

class IvandrilBooleanBitmapControl : public IBitmapControl {
 public:
  IvandrilBooleanBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx, const IBitmap& bitmap);

  // No value entry on a right press, no reset on a double click: the release does the work.
  void OnMouseDown(int x, int y, IMouseMod* pMod) override {}
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;
};
