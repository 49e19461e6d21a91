// Opening, row tracking, closing and drawing of a drop-down selector.
#include "IvandrilDropDownControl.h"

#include <algorithm>

#include "IGraphics.h"
#include "vandril.h"

IvandrilDropDownControl::IvandrilDropDownControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx,
                                                 const IBitmap& select, const IBitmap& drop, const IBitmap& move,
                                                 int initial, int dropOffset, int entries,
                                                 const list_geometry& geometry)
    : IBitmapControl(pPlug, x, y, paramIdx, select),
      mEngine(engine),
      mCurrent(initial),
      mSavedBottom(mRECT.B),
      mDrop(drop),
      mMove(move),
      mDropOffset(dropOffset),
      mEntries(std::max(entries, 1)),
      mGeometry(geometry) {}

// With a highlight bitmap of 8 frames and 5 entries, the list offers 5 rows.
int IvandrilDropDownControl::NRows() const { return std::min(mMove.N, mEntries); }

bool IvandrilDropDownControl::IsHit(int x, int y) { return mOpen || IControl::IsHit(x, y); }

bool IvandrilDropDownControl::OnFace(int x, int y) const {
  return x >= mRECT.L && x <= mRECT.R && y >= mRECT.T && y <= mRECT.B;
}

void IvandrilDropDownControl::OpenList() {
  // The old highlight is cleared first, so a row from the last time the list was open does not
  // draw before the pointer moves.
  mHighlight = IRECT();
  mHighlightedRow = -1;
  mOpen = true;
  if (mEngine) mEngine->ShowSelectionOverlay();
  // The grown rectangles make the list area take presses and get redrawn; RestoreRects shrinks
  // them back to the saved bottom.
  mRECT.B += kListGrowth;
  mTargetRECT = mRECT;
  SetDirty(false);
}

void IvandrilDropDownControl::TrackRow(int x, int y) {
  if (!mOpen) return;
  const list_geometry& g = mGeometry;
  mHighlightedRow = -1;
  // The highlight keeps zero height unless a row is found, which Draw treats as nothing to show.
  mHighlight = IRECT(mRECT.L + g.inset, 0, mRECT.R + g.inset, 0);
  const bool inX = x >= mRECT.L + g.inset && x <= mRECT.R + g.inset;
  if (inX && y >= g.valid_top && y <= g.valid_bottom) {
    // With first_row_y 100 and row_height 20, y 145 gives row 2 and a highlight from 140 to 160.
    const int row = (y - g.first_row_y) / g.row_height;
    if (row < NRows()) {
      mHighlightedRow = row;
      mHighlight.T = g.first_row_y + row * g.row_height;
      mHighlight.B = mHighlight.T + g.row_height;
    }
  }
  SetDirty(false);
}

void IvandrilDropDownControl::OnMouseDblClick(int x, int y, IMouseMod* pMod) {
  // The row under the point is picked first, so Commit takes it even when no hover came before the
  // double click.
  TrackRow(x, y);
  Commit();
}

void IvandrilDropDownControl::HideList() {
  if (mEngine) mEngine->HideSelectionOverlay();
  mOpen = false;
}

void IvandrilDropDownControl::RestoreRects() {
  // Marked while still large, so the whole list area is drawn again without it.
  if (IGraphics* gui = GetGUI()) gui->SetAllControlsDirty();
  mRECT.B = mSavedBottom;
  mTargetRECT = mRECT;
}

bool IvandrilDropDownControl::Draw(IGraphics* pGraphics) {
  // The entry in the closed face only: the frames below it must not show through the list.
  IRECT face(mRECT.L, mRECT.T, mRECT.R, mSavedBottom);
  const int n = std::max(mBitmap.N, 1);
  // The current entry counts from 0 and frames from 1; with 6 frames, entry 9 is clamped to frame
  // 6.
  pGraphics->DrawBitmap(&mBitmap, &face, std::clamp(mCurrent + 1, 1, n), &mBlend);
  if (mOpen) {
    // The list background sits one pixel right of the face and dropOffset lower, over the grown
    // rectangle.
    IRECT list(mRECT.L + 1, mRECT.T + mDropOffset, mRECT.R + 1, mRECT.B + mDropOffset);
    pGraphics->DrawBitmap(&mDrop, &list, 1, &mBlend);
    // With no row highlighted the rectangle has no height and nothing shows.
    if (mHighlightedRow >= 0 && mHighlight.H() > 0)
      pGraphics->DrawBitmap(&mMove, &mHighlight, mHighlightedRow + 1, &mBlend);
  }
  return true;
}
