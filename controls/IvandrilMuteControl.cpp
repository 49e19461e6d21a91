// While off the lamp leaves whatever lies under it (the pedal) visible.
#include "IvandrilMuteControl.h"

IvandrilMuteControl::IvandrilMuteControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap)
    : ILampControl(pPlug, x, y, bitmap) {}

bool IvandrilMuteControl::Draw(IGraphics* pGraphics) {
  if (IsOn()) IBitmapControl::Draw(pGraphics);
  return true;
}
