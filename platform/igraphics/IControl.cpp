// The kit's default behaviour of a control.
#include "IControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "IGraphics.h"
#include "IPlugBase.h"

IControl::IControl(IPlugBase* pPlug, IRECT pR, int paramIdx, IChannelBlend blend, IControl* partner)
    : mPlug(pPlug), mRECT(pR), mTargetRECT(pR), mParamIdx(paramIdx), mBlend(blend), mPartner(partner) {}

void IControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  if (pMod && pMod->R && mParamIdx >= 0 && mGraphics) mGraphics->PromptUserInput(this);
}

void IControl::TextFromTextEntry(const char* txt) {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p || !txt) return;
  // from_chars: a host's locale must not change what '.' means.
  double v = 0.0;
  const char* end = txt + std::strlen(txt);
  const auto [ptr, ec] = std::from_chars(txt, end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return;
  const double lo = p->GetMin(), hi = p->GetMax();
  v = std::clamp(v, lo, hi);
  mValue = hi > lo ? std::pow((v - lo) / (hi - lo), 1.0 / p->GetShape()) : 0.0;
  SetDirty(true);
}

void IControl::OnMouseDblClick(int x, int y, IMouseMod* pMod) {
  if (mDefaultValue >= 0.0) {
    mValue = mDefaultValue;
    SetDirty(true);
  }
}

void IControl::SetValueFromPlug(double value) {
  if (mDefaultValue < 0.0) {
    mValue = mDefaultValue = value;
    return;
  }
  if (mValue != value) {
    mValue = value;
    SetDirty(false);
    mRedraw = true;
  }
}

void IControl::SetValueFromUserInput(double value) {
  if (mValue != value) {
    mValue = value;
    SetDirty(true);
    mRedraw = true;
  }
}

void IControl::Hide(bool hide) {
  mHide = hide;
  mRedraw = true;
  SetDirty(false);
}

void IControl::GrayOut(bool gray) {
  mGrayed = gray;
  mBlend.mWeight = gray ? 0.25f : 1.0f;
  SetDirty(false);
}

void IControl::SetDirty(bool pushParamToPlug) {
  mValue = std::clamp(mValue, mClampLo, mClampHi);
  mDirty = true;
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, mValue);
}

void IControl::SetClean() {
  mDirty = mRedraw;
  mRedraw = false;
}
