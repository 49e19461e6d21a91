// Press, drag and release of the bottom-edge picture buttons.
#include "IvandrilLinkButtonControl.h"

#include "IGraphics.h"

IvandrilLinkButtonControl::IvandrilLinkButtonControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap,
                                                     IRECT area)
    : IBitmapControl(pPlug, x, y, bitmap), mArea(area) {}

void IvandrilLinkButtonControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  // The press itself is not checked against the area.
  mPressed = true;
  SetDirty(true);
}

void IvandrilLinkButtonControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  // Dragging off the area drops the pressed picture; dragging back restores it.
  mPressed = InArea(x, y);
  SetDirty(true);
}

void IvandrilLinkButtonControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  mPressed = false;
  // Act runs only for a release inside the area, edges included, after the pressed flag is
  // cleared.
  if (InArea(x, y)) Act();
  SetDirty(true);
}

bool IvandrilLinkButtonControl::Draw(IGraphics* pGraphics) {
  // Frame 1 is the pressed picture; unpressed, nothing is drawn.
  if (mPressed) return pGraphics->DrawBitmap(&mBitmap, &mRECT, 1, &mBlend);
  return true;
}
