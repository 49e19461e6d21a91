#pragma once
// A picture button at the editor's bottom edge: it shows its pressed picture while pressed with
// the pointer over its area, and acts when released over the area, so a press can be taken
// back by dragging away.
#include "IBitmapControl.h"

class IvandrilLinkButtonControl : public IBitmapControl {
 public:
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;

  bool IsPressed() const { return mPressed; }

 protected:
  // area: edges included.
  IvandrilLinkButtonControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap, IRECT area);
  // The release landed on the area.
  virtual void Act() = 0;

 private:
  bool InArea(int x, int y) const { return mArea.L <= x && x <= mArea.R && mArea.T <= y && y <= mArea.B; }

  IRECT mArea;
  bool mPressed = false;
};
