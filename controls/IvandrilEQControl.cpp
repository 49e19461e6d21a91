// The velocity-map slider: the fader, then the value strip beside its handle.
#include "IvandrilEQControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace {
constexpr int kExtraBelow = 15;
// The strip's frame is 15 high, its number centred 9 above the handle's bottom.
constexpr int kStripAbove = 9, kStripBelow = 6, kStripWidth = 17;
}  // namespace

IvandrilEQControl::IvandrilEQControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx,
                                     const IBitmap& handle, const IBitmap& litHandle, const IBitmap& number,
                                     const IBitmap& windowA, const IBitmap& windowB, int stripX, int windowY,
                                     double windowLow, double windowHigh, const IBitmap& strip, int wideningLeft)
    : IvandrilFaderControl(pPlug, engine, x, y, len, paramIdx, handle, litHandle, number, windowA, windowB,
                           kVertical, false, false, stripX, windowY, windowLow, windowHigh, nullptr, 0, 0, true,
                           false, wideningLeft, 0),
      mStrip(strip) {
  mRECT.B += kExtraBelow;
  mTargetRECT = mRECT;
}

bool IvandrilEQControl::Draw(IGraphics* pGraphics) {
  IvandrilFaderControl::Draw(pGraphics);
  const int n = static_cast<int>(ParamValue());  // truncated: 99.6 still reads 99
  const int bottom =
      mRECT.T + mBitmap.FrameHeight() + static_cast<int>((mLen - mHandleHeadroom) * (1.0 - ParamNormalized()));
  // Three digits need two pixels more on the left.
  IRECT r(mWindowX - (n == 100 ? 2 : 0), bottom - kStripAbove, mWindowX + kStripWidth, bottom + kStripBelow);
  const int frames = std::max(mStrip.N, 1);
  const int frame = n < 1 ? 0 : std::min(n, frames - 1);
  pGraphics->DrawBitmap(&mStrip, &r, frame + 1, &mBlend);
  return true;
}
