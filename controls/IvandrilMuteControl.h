#pragma once
// The palm-mute lamp: shows its bitmap while the engine holds the mute on, nothing otherwise.
// It is the kit lamp, so the engine's lamp pointer reaches it.
#include "IBitmapControl.h"

class IvandrilMuteControl : public ILampControl {
 public:
  IvandrilMuteControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap);
  bool Draw(IGraphics* pGraphics) override;
};
