// Mouse handling, commit and row setters of the setting drop-downs.
#include "IvandrilSettingSelectControl.h"

#include "IPlugBase.h"
#include "vandril.h"

IvandrilSettingSelectControl::IvandrilSettingSelectControl(IPlugBase* pPlug, vandril* engine, int x, int y,
                                                           int paramIdx, const IBitmap& select, const IBitmap& drop,
                                                           const IBitmap& move, int initial, int dropOffset,
                                                           int entries, bool customPresetOnChoice)
    : IvandrilDropDownControl(pPlug, engine, x, y, paramIdx, select, drop, move, initial, dropOffset, entries,
                              kGeometry),
      mCustomPresetOnChoice(customPresetOnChoice) {}

// mDragged is cleared first so that a Commit reached from this press opens its own host gesture.
// With the list open, the press picks the row under the pointer and closes the list; a closed list
// opens only on a press over its face.
void IvandrilSettingSelectControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  mDragged = false;
  if (mOpen) {
    TrackRow(x, y);
    Commit();
  } else if (OnFace(x, y)) {
    OpenList();
  }
}

void IvandrilSettingSelectControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  // A release after a press or drag commits the row left highlighted; with none highlighted (-1)
  // nothing happens.
  if (mHighlightedRow >= 0) Commit();
  mDragged = false;
}

void IvandrilSettingSelectControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  mDragged = true;
  TrackRow(x, y);
}

void IvandrilSettingSelectControl::Commit() {
  // After a drag the editor already holds a gesture for the press, so only an undragged commit is
  // bracketed by Begin/EndInformHostOfParamChange; no plug or a negative parameter index skips the
  // bracket.
  const bool ownGesture = !mDragged && mPlug && mParamIdx >= 0;
  if (ownGesture) mPlug->BeginInformHostOfParamChange(mParamIdx);
  if (mOpen) {
    HideList();
    // Only a real change leaves the factory preset; closing without a choice changes nothing.
    if (mHighlightedRow >= 0 && SelectRow(mHighlightedRow) && mCustomPresetOnChoice && mEngine)
      mEngine->SelectPreset(-1);
    RestoreRects();
  }
  // SetDirty(false) only redraws: SelectRow has already set the parameter and pushed it.
  SetDirty(false);
  if (ownGesture) mPlug->EndInformHostOfParamChange(mParamIdx);
  mDragged = false;
}

bool IvandrilSettingSelectControl::SelectRow(int row) {
  // Example: with mEntries 4 and mCurrent 2, rows 2, -1 and 4 return false and change nothing,
  // while row 3 sets the parameter to RowValue(3).
  if (row < 0 || row == mCurrent || row >= mEntries) return false;
  mCurrent = row;
  if (IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr) {
    p->Set(RowValue(row));  // clamps into the range
    // mValue takes the value after clamping, so the face shows what the parameter really holds.
    mValue = p->GetNormalized();
  }
  SetDirty(true);
  return true;
}

void IvandrilSettingSelectControl::ShowRow(int row, double plain) {
  mCurrent = row;
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (p) p->Set(plain);
  // Off the editor thread nothing is drawn: the normalised value and a redraw are posted for the
  // editor's next turn.
  if (!OnEditorThread()) {
    if (p) PostValue(p->GetNormalized());
    return Post(kPostRedraw);
  }
  // On the editor thread a value still posted from another thread is dropped, so it cannot
  // overwrite this row later.
  DropPosts(kPostValue);
  if (p) mValue = p->GetNormalized();
  SetDirty(false);
}
