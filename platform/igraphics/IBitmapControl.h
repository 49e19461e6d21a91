#pragma once
// The kit's bitmap control (draws the frame its value selects) and the lamp, a bitmap control
// that shows its bitmap while on.
#include "IControl.h"

class IBitmapControl : public IControl {
 public:
  IBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx, const IBitmap& bitmap,
                 IChannelBlend blend = IChannelBlend());
  IBitmapControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap, IChannelBlend blend = IChannelBlend())
      : IBitmapControl(pPlug, x, y, -1, bitmap, blend) {}
  // Frame clamp(int((N - 1) x value + 0.5) + 1, 1, N) at the draw rectangle.
  bool Draw(IGraphics* pGraphics) override;
  const IBitmap& GetBitmap() const { return mBitmap; }

 protected:
  IBitmap mBitmap;
};

// The mute lamp: the engine writes the on flag from any thread; the editor draws it.
class ILampControl : public IBitmapControl {
 public:
  ILampControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap) : IBitmapControl(pPlug, x, y, bitmap) {}
  void SetOn(bool on) {
    mOn.store(on, std::memory_order_relaxed);
    SetDirty(false);
  }
  bool IsOn() const { return mOn.load(std::memory_order_relaxed); }
  bool Draw(IGraphics* pGraphics) override { return IsOn() ? IBitmapControl::Draw(pGraphics) : true; }

 private:
  std::atomic<bool> mOn{false};
};
