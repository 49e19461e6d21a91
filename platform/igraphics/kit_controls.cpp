// The kit's control classes over IControl: bitmap, fader, multi-frame knob and text.
#include <algorithm>
#include <cmath>

#include "IBitmapControl.h"
#include "IFaderControl.h"
#include "IGraphics.h"
#include "IKnobMultiControl.h"
#include "ITextControl.h"

IBitmapControl::IBitmapControl(IPlugBase* pPlug, int x, int y, int paramIdx, const IBitmap& bitmap,
                               IChannelBlend blend)
    : IControl(pPlug, IRECT(x, y, x + bitmap.FrameWidth(), y + bitmap.FrameHeight()), paramIdx, blend),
      mBitmap(bitmap) {}

bool IBitmapControl::Draw(IGraphics* pGraphics) {
  const int n = std::max(mBitmap.N, 1);
  // Value 0 picks frame 1 and value 1 picks frame n, rounding to the nearest frame. With n = 5 and
  // value 0.6, int(4 x 0.6 + 0.5) + 1 = 3. The clamp keeps values outside 0..1 on the first or
  // last frame.
  const int frame = std::clamp(static_cast<int>((n - 1) * mValue + 0.5) + 1, 1, n);
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, frame, &mBlend);
}

IFaderControl::IFaderControl(IPlugBase* pPlug, int x, int y, int len, int paramIdx, const IBitmap& handle,
                             EDirection direction, bool onlyHandle, IControl* partner)
    : IControl(pPlug,
               direction == kVertical ? IRECT(x, y, x + handle.FrameWidth(), y + len)
                                      : IRECT(x, y, x + len, y + handle.FrameHeight()),
               paramIdx, IChannelBlend(), partner),
      mLen(len),
      mHandleHeadroom(direction == kVertical ? handle.FrameHeight() : handle.FrameWidth()),
      mBitmap(handle),
      mDirection(direction),
      mOnlyHandle(onlyHandle) {}

IRECT IFaderControl::GetHandleRECT(double value) const {
  // A negative value means the control's own value. The handle travels len minus its own length.
  // With len 100, a 20-pixel handle and value 0.25, a vertical fader puts its top at T + int(80 x
  // 0.75) = T + 60, because value 1 sits at the top.
  if (value < 0.0) value = mValue;
  const double travel = mLen - mHandleHeadroom;
  if (mDirection == kVertical) {
    const int top = mRECT.T + static_cast<int>(travel * (1.0 - value));
    return IRECT(mRECT.L, top, mRECT.L + mBitmap.FrameWidth(), top + mBitmap.FrameHeight());
  }
  const int left = mRECT.L + static_cast<int>(travel * value);
  return IRECT(left, mRECT.T, left + mBitmap.FrameWidth(), mRECT.T + mBitmap.FrameHeight());
}

void IFaderControl::SnapToMouse(int x, int y) {
  // Puts the handle's centre under the pointer. Travel is kept at least 1, so a handle as long as
  // the fader does not divide by zero. With travel 80 and headroom 20, y = T + 10 gives 1 and y =
  // T + 90 gives 0.
  const double travel = std::max(mLen - mHandleHeadroom, 1);
  if (mDirection == kVertical)
    mValue = 1.0 - (y - mRECT.T - mHandleHeadroom / 2.0) / travel;
  else
    mValue = (x - mRECT.L - mHandleHeadroom / 2.0) / travel;
  SetDirty(true);
}

void IFaderControl::OnMouseWheel(int x, int y, IMouseMod* pMod, int d) {
  // Control or Shift makes each notch 0.001 instead of 0.01.
  const bool fine = pMod && (pMod->C || pMod->S);
  mValue += (fine ? 0.001 : 0.01) * d;
  SetDirty(true);
}

bool IFaderControl::Draw(IGraphics* pGraphics) {
  IRECT r = GetHandleRECT();
  return pGraphics->DrawBitmap(&mBitmap, &r, 1, &mBlend);
}

IKnobMultiControl::IKnobMultiControl(IPlugBase* pPlug, int x, int y, int paramIdx, const IBitmap& bitmap,
                                     EDirection direction, double gearing)
    : IControl(pPlug, IRECT(x, y, x + bitmap.FrameWidth(), y + bitmap.FrameHeight()), paramIdx),
      mDirection(direction),
      mGearing(gearing),
      mBitmap(bitmap) {}

void IKnobMultiControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  double gearing = mGearing;
  // Control or Shift makes the knob ten times finer.
  if (pMod && (pMod->C || pMod->S)) gearing *= 10.0;
  // The height is taken as T - B, which is negative, so dragging up (negative dY) raises the
  // value. A 50-pixel knob with gearing 4 moves 0.005 per pixel.
  if (mDirection == kVertical)
    mValue += static_cast<double>(dY) / static_cast<double>(mRECT.T - mRECT.B) / gearing;
  else
    mValue += static_cast<double>(dX) / static_cast<double>(mRECT.R - mRECT.L) / gearing;
  SetDirty(true);
}

bool IKnobMultiControl::Draw(IGraphics* pGraphics) {
  const int n = std::max(mBitmap.N, 1);
  // Same frame choice as the bitmap control, but capped only at the top.
  const int frame = std::min(n, static_cast<int>((n - 1) * mValue + 0.5) + 1);
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, frame, &mBlend);
}

ITextControl::ITextControl(IPlugBase* pPlug, IRECT pR, const IText& text, const char* str)
    : IControl(pPlug, pR), mText(text), mStr(str ? str : "") {}

void ITextControl::SetTextFromPlug(const char* str) {
  // A null string, or one equal to the current text, changes nothing and marks nothing.
  if (!str || mStr == str) return;
  mStr = str;
  SetDirty(false);
}

bool ITextControl::Draw(IGraphics* pGraphics) { return pGraphics->DrawIText(&mText, mStr.c_str(), &mRECT); }
