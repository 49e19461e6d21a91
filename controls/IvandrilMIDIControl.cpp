// The MIDI CC page: opening, closing, reset all, arming and the conflict marks.
#include "IvandrilMIDIControl.h"

#include "IGraphics.h"
#include "IPlugBase.h"
#include "IvandrilMIDI_CC_Control.h"

namespace {
constexpr int kVST3Mode = 1;
constexpr int kEscape = 27;

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

IvandrilMIDIControl::IvandrilMIDIControl(IPlugBase* pPlug, int mode, int, int, const IBitmap& page)
    : IBitmapControl(pPlug, 0, 0, page), mMode(mode) {}

int IvandrilMIDIControl::AddCCControl(IvandrilMIDI_CC_Control* field) {
  for (int i = 0; i < kMaxFields; ++i)
    if (!mFields[static_cast<size_t>(i)]) {
      mFields[static_cast<size_t>(i)] = field;
      return i;
    }
  return -1;
}

int IvandrilMIDIControl::NFields() const {
  int n = 0;
  while (n < kMaxFields && mFields[static_cast<size_t>(n)]) ++n;
  return n;
}

IvandrilMIDI_CC_Control* IvandrilMIDIControl::Field(int idx) const {
  return idx >= 0 && idx < kMaxFields ? mFields[static_cast<size_t>(idx)] : nullptr;
}

bool IvandrilMIDIControl::IsParameter(int entry) const { return mPlug && entry >= 0 && entry < mPlug->NParams(); }

void IvandrilMIDIControl::Claim(IvandrilMIDI_CC_Control* field, int controller) {
  const int target = field->Target();
  for (int c = 0; c < 128; ++c)
    if (mPlug->mCCMap[c] == target) mPlug->mCCMap[c] = -1;
  mPlug->mCCMap[controller] = target;
  // The parameter may have moved meanwhile (a state restored while the page is open): it names
  // the controller the map now holds, as the field shows it.
  if (IParam* p = mPlug->GetParam(field->ParamIdx())) p->Set(controller);
}

void IvandrilMIDIControl::Open() {
  if (!mPlug) return;
  {
    critical_section_guard lock(mPlug->mMutex);
    mArmed.store(nullptr, std::memory_order_release);
    mOpen.store(true, std::memory_order_release);
    for (IvandrilMIDI_CC_Control* f : mFields) {
      if (!f) continue;
      f->SetConflict(false);
      f->UpdateText();
      f->SetState(IvandrilMIDI_CC_Control::kShown);
    }
    SetDirty(true);
  }
  // Outside the lock: the host asks for the controller mapping again, now the learn proxies.
  if (mMode == kVST3Mode) mPlug->InformHostOfProgramChange();
}

void IvandrilMIDIControl::Close() {
  if (!mPlug) return;
  {
    critical_section_guard lock(mPlug->mMutex);
    mOpen.store(false, std::memory_order_release);
    mArmed.store(nullptr, std::memory_order_release);
    for (IvandrilMIDI_CC_Control* f : mFields) {
      if (!f) continue;
      const int n = f->Number();
      if (n >= 1 && n <= kHighestController && mPlug->mCCMap[n] != f->Target()) {
        if (mPlug->mCCMap[n] == -1)
          Claim(f, n);
        else
          f->ApplyLearnedCC(0, true);  // another parameter holds n: this field gives it up
      }
    }
    for (IvandrilMIDI_CC_Control* f : mFields)
      if (f) f->SetState(IvandrilMIDI_CC_Control::kHidden);
    SetDirty(true);
  }
  if (mMode == kVST3Mode) mPlug->InformHostOfProgramChange();
}

void IvandrilMIDIControl::ResetAll() {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  mArmed.store(nullptr, std::memory_order_release);
  // Entries holding a host parameter id (the VST3 build's wheel and pedal) are not ours to clear;
  // aftertouch and pitch bend (128, 129) stay as well.
  for (int c = 0; c < 128; ++c)
    if (IsParameter(mPlug->mCCMap[c])) mPlug->mCCMap[c] = -1;
  for (IvandrilMIDI_CC_Control* f : mFields)
    if (f) f->ResetToDefaultCC();
  SetDirty(true);
}

void IvandrilMIDIControl::Arm(IvandrilMIDI_CC_Control* field) {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  mArmed.store(nullptr, std::memory_order_release);
  for (IvandrilMIDI_CC_Control* f : mFields)
    if (f && f != field && f->State() == IvandrilMIDI_CC_Control::kArmed) f->Disarm();
  mArmed.store(field, std::memory_order_release);
}

void IvandrilMIDIControl::MarkConflicts() {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  for (IvandrilMIDI_CC_Control* f : mFields) {
    if (!f) continue;
    const int n = f->Number();
    if (n < 1 || n > kHighestController) continue;  // 0 is no assignment; above 119 none is routed
    const int entry = mPlug->mCCMap[n];
    if (entry == f->Target()) {
      f->SetConflict(false);
    } else if (entry == -1) {
      Claim(f, n);
      f->SetConflict(false);
    } else {
      f->SetConflict(true);
    }
  }
}

void IvandrilMIDIControl::ApplyLearnedCC(int controller, bool force) {
  if (!mPlug) return;
  critical_section_guard lock(mPlug->mMutex);
  IvandrilMIDI_CC_Control* field = mArmed.load(std::memory_order_acquire);
  if (!field || !IsPageOpen()) return;
  // The field learns once, then waits for its learn button again.
  mArmed.store(nullptr, std::memory_order_release);
  field->ApplyLearnedCC(controller, force);
}

void IvandrilMIDIControl::OnMouseUp(int x, int y, IMouseMod*) {
  if (!IsPageOpen()) {
    if (within(x, 980, 1026) && within(y, 457, 476)) Open();
    return;
  }
  if (x > 1025 && x <= 1114 && y > 457 && y <= 498)
    Close();
  else if (within(x, 137, 299) && within(y, 473, 498))
    ResetAll();
}

bool IvandrilMIDIControl::OnKeyDown(int, int, int key) {
  if (IsPageOpen() && key == kEscape) Close();
  return false;
}

bool IvandrilMIDIControl::Draw(IGraphics* pGraphics) {
  if (!IsPageOpen()) return true;
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, 1, &mBlend);
}

bool IvandrilMIDIControl::IsHit(int x, int y) {
  if (IsPageOpen()) return true;
  return within(x, 980, 1026) && within(y, 457, 476);
}
