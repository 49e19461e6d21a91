#pragma once
// The help overlay: the help button opens a picture of question marks over the editor; while
// the pointer rests on a question mark its explanation shows; any release (or Esc) closes it.
// While open it takes every click, so nothing under it reacts.
#include <array>
#include <span>

#include "IBitmapControl.h"

class IvandrilHelpControlVarnix : public IBitmapControl {
 public:
  static constexpr int kHotSpots = 22;
  static constexpr int kEscape = 27;
  struct hot_spot {
    IRECT area;  // left and top inclusive, right and bottom exclusive
    int drawX, drawY;
  };
  static const IRECT kHelpButton;
  static const std::array<hot_spot, kHotSpots> kHotSpotTable;

  // x and y are not used: the overlay lies at 47,9. explanations are in the hot spots' order;
  // missing ones show nothing.
  IvandrilHelpControlVarnix(IPlugBase* pPlug, int x, int y, const IBitmap& overlay,
                            std::span<const IBitmap> explanations);

  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // Esc closes an open overlay; the key is never reported as handled.
  bool OnKeyDown(int x, int y, int key) override;
  void OnMouseOver(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;
  // Open: every point. Closed: only the help button.
  bool IsHit(int x, int y) override;

  bool IsOpen() const { return mOpen; }

 private:
  // Mouse-over events are wanted only while the overlay is open.
  void SetOpen(bool open);

  bool mOpen = false;
  int mPointerX = 0, mPointerY = 0;
  std::array<IBitmap, kHotSpots> mExplanations;
};
