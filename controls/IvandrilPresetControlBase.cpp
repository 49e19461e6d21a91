// Opening, committing and the plug-in side of the preset drop-downs.
#include "IvandrilPresetControlBase.h"

IvandrilPresetControlBase::IvandrilPresetControlBase(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx,
                                                     const IBitmap& select, const IBitmap& drop, const IBitmap& move,
                                                     int initial, int dropOffset, int entries)
    : IvandrilDropDownControl(pPlug, engine, x, y, paramIdx, select, drop, move, initial, dropOffset, entries,
                              kGeometry) {}

void IvandrilPresetControlBase::OnMouseDown(int x, int y, IMouseMod* pMod) {
  // While the list is open, a press picks the row under it and commits at once.
  if (mOpen) {
    TrackRow(x, y);
    Commit();
    return;
  }
  const bool alt = pMod && pMod->A;
  if (OnFace(x, y) && CanOpen() && !alt) OpenList();
}

void IvandrilPresetControlBase::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (mHighlightedRow >= 0) Commit();
}

void IvandrilPresetControlBase::Commit() {
  if (!CanOpen()) return;
  if (mOpen) {
    HideList();
    const int row = mHighlightedRow;
    if (row >= 0 && row != mCurrent) {
      mCurrent = row;
      // The row maps to a value from 0 to 1. With 14 entries, row 13 gives 1.0 and row 0 gives 0;
      // a one-entry list gives 0.
      mValue = mEntries > 1 ? static_cast<double>(row) / (mEntries - 1) : 0.0;
      SetDirty(true);
    }
    // The engine is handed every chosen row, even the current one.
    if (row >= 0) OnEntryChosen(row);
    RestoreRects();
  }
  SetDirty(false);
}

void IvandrilPresetControlBase::SetIndex(int n) {
  // exchange stores n and detects an unchanged entry in one step.
  if (n < 0 || n >= mEntries || mCurrent.exchange(n) == n) return;
  const double value = mEntries > 1 ? static_cast<double>(n) / (mEntries - 1) : 0.0;
  // On the editor thread the face takes the value now; on any other thread the value is posted.
  if (OnEditorThread())
    mValue = value;
  else
    PostValue(value);
  SetDirty(true);
}
