// The instrument's fader: value window and partner, number handle, window bars, lit handle,
// and the preset switches on release.
#include "IvandrilFaderControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "vandril.h"

namespace {
// A press this far outside the window still belongs to the fader (it does not move it).
constexpr double kWindowMargin = 0.07;
// Both window bars are this wide and start this far below the track's top.
constexpr int kBarWidth = 17;
constexpr int kBarTopInset = 6;
// Pixels of bar A per unit of the window's lower bound (the bar ends where the window starts).
constexpr double kBarPixelsPerUnit = 1.72 * 100;
constexpr int kCustomVelocityPreset = 7;
}  // namespace

IvandrilFaderControl::IvandrilFaderControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx,
                                           const IBitmap& handle, const IBitmap& litHandle, const IBitmap& number,
                                           const IBitmap& windowA, const IBitmap& windowB, EDirection direction,
                                           bool numberOption, bool windowDisplay, int windowX, int windowY,
                                           double windowLow, double windowHigh, IvandrilFaderControl* partner,
                                           int frameOffset, int barBOffset, bool customPresetOnRelease,
                                           bool velocityPresetOnRelease, int wideningLeft, int wideningRight)
    : IFaderControl(pPlug, x, y, len, paramIdx, handle, direction, false, partner),
      mEngine(engine),
      mLitHandle(litHandle),
      mNumber(number),
      mWindowA(windowA),
      mWindowB(windowB),
      mWindowBOffset(barBOffset),
      mFrameOffset(frameOffset),
      mNumberOption(numberOption),
      mWindowDisplay(windowDisplay),
      mWindowX(windowX),
      mWindowY(windowY),
      mCustomPresetOnRelease(customPresetOnRelease),
      mVelocityPresetOnRelease(velocityPresetOnRelease),
      mWideningLeft(wideningLeft),
      mWideningRight(wideningRight),
      mFaderPartner(partner),
      mWindowLow(windowLow),
      mWindowHigh(windowHigh) {}

void IvandrilFaderControl::SetValueWindow(double lower, double upper) {
  mWindowLow.store(lower, std::memory_order_relaxed);
  mWindowHigh.store(upper, std::memory_order_relaxed);
}

double IvandrilFaderControl::ParamValue() const {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  return p ? p->Value() : 0.0;
}

double IvandrilFaderControl::ParamNormalized() const {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  return p ? p->GetNormalized() : 0.0;
}

int IvandrilFaderControl::RoundedPlain(double normalized) const {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p || !std::isfinite(normalized)) return 0;
  const double v = p->GetMin() + (p->GetMax() - p->GetMin()) * std::pow(std::clamp(normalized, 0.0, 1.0), p->GetShape());
  return static_cast<int>(std::lround(v));
}

double IvandrilFaderControl::ValueAtPoint(int x, int y) {
  const int half = mHandleHeadroom / 2;
  const double travel = std::max(mLen - mHandleHeadroom, 1);
  if (mDirection == kVertical) return 1.0 - ((y - mRECT.T) - half) / travel;
  return ((x - mRECT.L) - half) / travel;
}

void IvandrilFaderControl::SnapToMouse(int x, int y) {
  const double v = ValueAtPoint(x, y);
  if (HasWindow() && (v < WindowLow() || v > WindowHigh())) return;
  mValue = v;
  SetDirty(true);
}

void IvandrilFaderControl::ResetToDefault() {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  const double range = p->GetMax() - p->GetMin();
  mValue = range != 0.0 ? std::pow((p->GetDefault() - p->GetMin()) / range, 1.0 / p->GetShape()) : 0.0;
  SetDirty(true);
}

// Either button: a right press moves the fader as a left one does.
void IvandrilFaderControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  if (pMod && pMod->A) {
    if (mFaderPartner) mFaderPartner->ResetToDefault();
    ResetToDefault();
    return;
  }
  const double v = ValueAtPoint(x, y);
  if (!HasWindow() || (v >= WindowLow() - kWindowMargin && v <= WindowHigh() + kWindowMargin)) {
    SnapToMouse(x, y);
    mDraggingItself = true;
    return;
  }
  mDraggingItself = false;
  if (mFaderPartner) {
    mFaderPartner->SnapToMouse(x, y);
    mFaderPartner->OnMouseDown(x, y, pMod);
  }
}

void IvandrilFaderControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  if (mDraggingItself)
    SnapToMouse(x, y);
  else if (mFaderPartner)
    mFaderPartner->OnMouseDrag(x, y, dX, dY, pMod);
}

void IvandrilFaderControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  mDraggingItself = false;
  if (mEngine && mCustomPresetOnRelease) mEngine->SelectPreset(-1);
  if (mEngine && mVelocityPresetOnRelease && mEngine->preset_velocity != kCustomVelocityPreset) {
    // The index first: the selector's hand-over to the plug-in then finds it already set.
    mEngine->preset_velocity = kCustomVelocityPreset;
    if (mEngine->velocity_preset_selector) mEngine->velocity_preset_selector->SetIndex(kCustomVelocityPreset);
    mEngine->ApplyVelocityCurve(kCustomVelocityPreset);
    mEngine->RefreshVelocityControls();
  }
  if (mFaderPartner) mFaderPartner->OnMouseUp(x, y, pMod);
}

void IvandrilFaderControl::OnPressCancelled(bool keepChanges) {
  if (keepChanges && PressChangedValue()) return OnMouseUp(0, 0, nullptr);
  mDraggingItself = false;
  if (mFaderPartner) mFaderPartner->OnPressCancelled(keepChanges);
}

IRECT IvandrilFaderControl::DrawnHandleRECT() const {
  IRECT r = GetHandleRECT(ParamNormalized());
  r.L -= mWideningLeft;
  r.R += mWideningRight;
  return r;
}

bool IvandrilFaderControl::Draw(IGraphics* pGraphics) {
  const int n = static_cast<int>(std::lround(ParamValue())) + mFrameOffset;
  // The handle follows the parameter, which may refuse what the control last asked for.
  IRECT handle = DrawnHandleRECT();

  if (mWindowDisplay) {
    // Bar B covers bar A down to the handle, so bar A shows only below the handle.
    const int barABottom =
        HasWindow() ? static_cast<int>(mWindowY - WindowLow() * kBarPixelsPerUnit + mHandleHeadroom + 3) : mWindowY;
    IRECT a(mWindowX, mRECT.T + kBarTopInset, mWindowX + kBarWidth, barABottom);
    pGraphics->DrawBitmap(&mWindowA, &a, 1, &mBlend);
    IRECT b(mWindowX, mRECT.T + kBarTopInset + mWindowBOffset, mWindowX + kBarWidth, mWindowBOffset + handle.B);
    pGraphics->DrawBitmap(&mWindowB, &b, 1, &mBlend);
  }

  if (!mNumberOption) {
    IBitmap* bitmap = Light() ? &mLitHandle : &mBitmap;
    pGraphics->DrawBitmap(bitmap, &handle, 1, &mBlend);
    return true;
  }
  // Frame n shows the number n; out-of-range numbers show the nearest frame there is.
  const int frames = std::max(mNumber.N, 1);
  const int frame = frames == 1 ? 0 : std::clamp(n, 0, frames - 1);
  int srcX = 0, srcY = 0;
  if (mNumber.mFramesAreHorizontal)
    srcX = static_cast<int>(static_cast<double>(mNumber.W) * frame / frames + 0.5);
  else
    srcY = static_cast<int>(static_cast<double>(mNumber.H) * frame / frames + 0.5);
  pGraphics->DrawBitmap(&mNumber, &handle, srcX, srcY, &mBlend);
  return true;
}
