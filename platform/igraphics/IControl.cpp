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
  // Only a right-button press on a control bound to a parameter, with graphics attached, opens the
  // text prompt.
  if (pMod && pMod->R && mParamIdx >= 0 && mGraphics) mGraphics->PromptUserInput(this);
}

void IControl::TextFromTextEntry(const char* txt) {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p || !txt) return;
  // from_chars: a host's locale must not change what '.' means.
  double v = 0.0;
  const char* end = txt + std::strlen(txt);
  const auto [ptr, ec] = std::from_chars(txt, end, v);
  // Rejects a parse error, trailing characters or a non-finite result, e.g. 1.5x or inf, leaving
  // the value unchanged.
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return;
  const double lo = p->GetMin(), hi = p->GetMax();
  v = std::clamp(v, lo, hi);
  // Maps the clamped value back to 0..1 through the inverse shape power: min 0, max 10, shape 2
  // and text 2.5 give sqrt(0.25) = 0.5; a range whose max is not above min gives 0.
  mValue = hi > lo ? std::pow((v - lo) / (hi - lo), 1.0 / p->GetShape()) : 0.0;
  SetDirty(true);
}

void IControl::OnMouseDblClick(int x, int y, IMouseMod* pMod) {
  if (mDefaultValue >= 0.0) {
    mValue = mDefaultValue;
    SetDirty(true);
  }
}

bool IControl::OnEditorThread() const { return !mGraphics || mGraphics->OnEditorThread(); }

void IControl::Post(uint32_t bits) {
  mPosts.fetch_or(bits, std::memory_order_acq_rel);
  if (mGraphics) mGraphics->NotePost();
}

void IControl::PostValue(double value) {
  mPostedValue.store(value, std::memory_order_relaxed);
  mValuePosted.store(true, std::memory_order_relaxed);
  Post(kPostValue);
}

void IControl::TakePosts() {
  // The relaxed load skips the exchange when nothing is posted; the exchange takes all bits at
  // once, so a later post waits for the next call.
  if (!mPosts.load(std::memory_order_relaxed)) return;
  if (const uint32_t bits = mPosts.exchange(0, std::memory_order_acq_rel)) ApplyPosted(bits);
}

void IControl::ApplyPosted(uint32_t bits) {
  if (bits & kPostValue) ShowValueFromPlug(PostedValue());
  if (bits & kPostRedraw) SetDirty(false);
}

void IControl::SetValueFromPlug(double value) {
  // Off the editor thread the value is posted for TakePosts; on it, an older posted value is
  // dropped so it cannot overwrite this one.
  if (!OnEditorThread()) return PostValue(value);
  DropPosts(kPostValue);
  ShowValueFromPlug(value);
}

void IControl::ShowValueFromPlug(double value) {
  // A negative default means none is set yet: the first value from the plug also becomes the
  // default, with no redraw.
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
  // Off the editor thread, only a posted value is pushed to the plug, clamped, and the redraw is
  // posted instead of marked.
  if (!OnEditorThread()) {
    if (pushParamToPlug && mPlug && mParamIdx >= 0 && mValuePosted.load(std::memory_order_relaxed))
      mPlug->SetParameterFromGUI(mParamIdx, std::clamp(PostedValue(), mClampLo, mClampHi));
    return Post(kPostRedraw);
  }
  // The control's value stands for the parameter now: a value still posted is older.
  if (pushParamToPlug) DropPosts(kPostValue);
  mValue = std::clamp(mValue, mClampLo, mClampHi);
  mDirty = true;
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, mValue);
}

void IControl::SetClean() {
  // A redraw requested during this pass keeps the control dirty for one more pass.
  mDirty = mRedraw;
  mRedraw = false;
}
