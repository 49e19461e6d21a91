// A MIDI CC field: its number, the step and learn buttons, and how a number reaches the plug-in.
#include "IvandrilMIDI_CC_Control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "IvandrilMIDIControl.h"

namespace {
const IColor kNormalColour(255, 174, 255, 0);
const IColor kConflictColour(255, 200, 55, 0);
const IColor kEntryColour(255, 60, 60, 60);

// Both styles differ only in colour: 14-point bold Arial, right-aligned, with kEntryColour as the
// last argument.
IText field_style(const IColor& colour) {
  return IText(14, &colour, "Arial", IText::kStyleBold, IText::kAlignFar, 0, IText::kQualityClearType, nullptr,
               &kEntryColour);
}

// Inclusive at both ends, so every hit test below counts its edge pixels.
bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

IText IvandrilMIDI_CC_Control::NormalStyle() { return field_style(kNormalColour); }
IText IvandrilMIDI_CC_Control::ConflictStyle() { return field_style(kConflictColour); }

IvandrilMIDI_CC_Control::IvandrilMIDI_CC_Control(IPlugBase* pPlug, int x, int y, int ccParamIdx,
                                                 int targetParamIdx, const IBitmap& armed, const IText& normal,
                                                 const IText& conflict, IGraphics* editor, double defaultCC,
                                                 IvandrilMIDIControl* page)
    : IBitmapControl(pPlug, x, y, ccParamIdx, armed),
      mNormal(normal),
      mConflictStyle(conflict),
      mTarget(targetParamIdx),
      mDefaultCC(defaultCC),
      mPage(page) {
  // The number is read once here, so it is ready before the page first shows the field; mState
  // starts hidden.
  UpdateText();
  if (editor) editor->AttachControl(this);
}

void IvandrilMIDI_CC_Control::UpdateText() {
  // The plain value is rounded to the nearest whole number, e.g. 63.6 gives 64. A non-finite value
  // gives 0, which Draw shows as "--".
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  const double v = p->Value();
  mNumber.store(std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0, std::memory_order_relaxed);
}

void IvandrilMIDI_CC_Control::SetState(state s) {
  mState.store(s, std::memory_order_relaxed);
  Redraw();
}

void IvandrilMIDI_CC_Control::SetConflict(bool conflict) {
  // exchange returns the old mark, so setting the same mark again raises no redraw.
  if (mConflict.exchange(conflict, std::memory_order_relaxed) != conflict) Redraw();
}

bool IvandrilMIDI_CC_Control::IsDirty() {
  // exchange reads and clears the flag in one step, so a change raised after it shows at the next
  // poll. SetDirty(false) marks the field without sending the value back to the plug-in.
  if (mChanged.exchange(false, std::memory_order_acq_rel)) {
    if (IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr) SetValueFromPlug(p->GetNormalized());
    SetDirty(false);
  }
  return IBitmapControl::IsDirty();
}

void IvandrilMIDI_CC_Control::Disarm() {
  mState.store(kShown, std::memory_order_relaxed);
  UpdateText();
  if (mPlug) mPlug->ChangeParam(mParamIdx);
  Redraw();
}

void IvandrilMIDI_CC_Control::ChangeNumber(int number) {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  critical_section_guard lock(mPlug->mMutex);
  // The parameter allows up to 200, but no controller above 119 is ever routed.
  const double highest = std::min(p->GetMax(), double(IvandrilMIDIControl::kHighestController));
  // For example, 150 is held at kHighestController, and a number below GetMin is raised to it.
  p->Set(std::clamp(double(number), p->GetMin(), highest));
  // Number() holds the new value before the plug-in is told and before MarkConflicts runs.
  UpdateText();
  mPlug->ChangeParam(mParamIdx);
  Redraw();
  if (mPage) mPage->MarkConflicts();
}

void IvandrilMIDI_CC_Control::ApplyLearnedCC(int number, bool force) {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  // Without force, only an armed field takes the controller. The field returns to shown first, so
  // the next controller to arrive is ignored.
  if (!force && State() != kArmed) return;
  mState.store(kShown, std::memory_order_relaxed);
  ChangeNumber(number);
}

void IvandrilMIDI_CC_Control::ResetToDefaultCC() {
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  critical_section_guard lock(mPlug->mMutex);
  // Hidden fields keep their number. The default is clamped to the parameter's full range, without
  // ChangeNumber's controller cap.
  if (State() == kHidden) return;
  if (State() == kArmed) Disarm();
  p->Set(std::clamp(mDefaultCC, p->GetMin(), p->GetMax()));
  UpdateText();
  mPlug->ChangeParam(mParamIdx);
  // Only this field's mark is cleared; the page's conflicts are not recomputed here.
  mConflict.store(false, std::memory_order_relaxed);
  Redraw();
}

void IvandrilMIDI_CC_Control::OnMouseUp(int x, int y, IMouseMod*) {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  const int s = State();
  if (s == kHidden) return;
  const int L = mRECT.L, T = mRECT.T;
  // The step buttons work only while shown: up at y T+1..T+12, down at T+15..T+29. Up stops at
  // kHighestController and down at 0, so 119 plus one does nothing.
  if (s == kShown && within(x, L + 96, L + 107)) {
    const int n = Number();
    if (within(y, T + 1, T + 12)) {
      if (n + 1 <= IvandrilMIDIControl::kHighestController) ChangeNumber(n + 1);
      return;
    }
    if (within(y, T + 15, T + 29)) {
      if (n - 1 >= 0) ChangeNumber(n - 1);
      return;
    }
  }
  // Toggles learning: an armed field returns to shown and the page's Arm gets nullptr; otherwise
  // the field arms and the page gets this field.
  if (within(x, L + 115, L + 180) && within(y, T, T + 29)) {
    if (s == kArmed) {
      mState.store(kShown, std::memory_order_relaxed);
      if (mPage) mPage->Arm(nullptr);
    } else {
      mState.store(kArmed, std::memory_order_relaxed);
      if (mPage) mPage->Arm(this);
    }
    Redraw();
  }
}

bool IvandrilMIDI_CC_Control::Draw(IGraphics* pGraphics) {
  const int s = State();
  if (s == kHidden) return true;
  IRECT text = TextRect();
  // Armed: a "?" in the normal style, with frame 1 of the bitmap over the field.
  if (s == kArmed) {
    pGraphics->DrawIText(&mNormal, "?", &text);
    return pGraphics->DrawBitmap(&mBitmap, &mRECT, 1, &mBlend);
  }
  char shown[16];
  const int n = Number();
  // Number 0 is shown as "--"; 16 bytes hold any int.
  if (n == 0)
    std::snprintf(shown, sizeof shown, "--");
  else
    std::snprintf(shown, sizeof shown, "%d", n);
  return pGraphics->DrawIText(IsConflicting() ? &mConflictStyle : &mNormal, shown, &text);
}

bool IvandrilMIDI_CC_Control::IsHit(int x, int y) {
  return State() != kHidden && within(x, mRECT.L, mRECT.R) && within(y, mRECT.T, mRECT.B);
}
