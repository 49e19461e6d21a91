#pragma once
// What the six drop-down selectors share: the closed face showing the current entry, the list
// that grows below it while open, the highlighted row under the pointer, and the selection
// overlay that the engine shows while a list is open.
#include <atomic>

#include "IBitmapControl.h"

class vandril;

class IvandrilDropDownControl : public IBitmapControl {
 public:
  // Where the rows lie, in editor pixels; rows count from first_row_y wherever the selector sits.
  struct list_geometry {
    int first_row_y;
    int row_height;
    int valid_top, valid_bottom;  // y range that can hold a row, inclusive
    int inset;                    // the rows span left + inset .. right + inset, inclusive
  };
  // How far the draw rectangle grows while the list is open.
  static constexpr int kListGrowth = 435;

  // select: one frame per entry; drop: the list's background; move: the row highlight, one
  // frame per row. entries: the number of entries the selector offers.
  IvandrilDropDownControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                          const IBitmap& drop, const IBitmap& move, int initial, int dropOffset, int entries,
                          const list_geometry& geometry);

  // ---- editor thread ----
  bool Draw(IGraphics* pGraphics) override;
  // Open, the list takes every point; closed, the kit's target rectangle.
  bool IsHit(int x, int y) override;
  void OnMouseOver(int x, int y, IMouseMod* pMod) override { TrackRow(x, y); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override { TrackRow(x, y); }
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override;

  // The row under the point becomes the highlighted one (-1 for none); nothing while closed.
  void TrackRow(int x, int y);
  // Closes the list, taking the highlighted row when there is one.
  virtual void Commit() = 0;

  bool IsOpen() const { return mOpen; }
  int GetCurrent() const { return mCurrent; }
  int GetHighlightedRow() const { return mHighlightedRow; }
  const IRECT& GetHighlightRECT() const { return mHighlight; }
  int NEntries() const { return mEntries; }

 protected:
  // Whether a press at x, y lies on the closed selector (all edges inclusive).
  bool OnFace(int x, int y) const;
  void OpenList();
  // The first half of closing: the overlay goes and the list counts as closed.
  void HideList();
  // The second half: everything is redrawn and the rectangles shrink back.
  void RestoreRects();
  // Rows the list offers: the highlight's frames, never more than the entries.
  int NRows() const;

  vandril* mEngine;
  bool mOpen = false;
  // The entry shown: the plug-in side sets it from any thread, and posts the redraw.
  std::atomic<int> mCurrent;
  int mSavedBottom;
  IRECT mHighlight;
  int mHighlightedRow = 0;
  IBitmap mDrop, mMove;
  int mDropOffset;
  int mEntries;
  list_geometry mGeometry;
};
