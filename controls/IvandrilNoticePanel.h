#pragma once
// A notice over the whole editor (update, announcement, consent). While shown it takes every
// click over its rectangle and ignores presses, drags, the wheel, hovering and keys; its
// releases act on its own click areas. While not shown it draws nothing and takes no click.
#include "IBitmapControl.h"

class IvandrilNoticePanel : public IBitmapControl {
 public:
  void OnMouseDown(int x, int y, IMouseMod* pMod) override {}
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override {}
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) override {}
  void OnMouseOver(int x, int y, IMouseMod* pMod) override {}
  bool OnKeyDown(int x, int y, int key) override { return false; }
  bool IsHit(int x, int y) override { return shown != 0; }
  bool Draw(IGraphics* pGraphics) override { return shown ? IBitmapControl::Draw(pGraphics) : true; }

  bool IsShown() const { return shown != 0; }

 protected:
  IvandrilNoticePanel(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap) : IBitmapControl(pPlug, x, y, bitmap) {}
  // Edges included.
  static bool Within(int x, int y, int l, int t, int r, int b) { return l <= x && x <= r && t <= y && y <= b; }
  // Opens a web link from the page with the editor (connection test on); anything but
  // http and https is refused.
  bool OpenWebLink(const char* link);

  int shown = 0;
};
