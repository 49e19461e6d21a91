#pragma once
// The selection overlay: a transparent control over the whole editor, attached last. While a
// drop-down list is open it takes every click, pointer move and Esc and hands them to the
// open list through the engine, so a click anywhere picks a row or closes the list.
#include "IBitmapControl.h"

class vandril;

class IvandrilSelectionControl : public IBitmapControl {
 public:
  // x and y place it; the background bitmap gives its size.
  IvandrilSelectionControl(IPlugBase* pPlug, vandril* engine, int x, int y, const IBitmap& background);

  // ---- editor thread ----
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override {}
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override {}
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}
  void OnMouseOver(int x, int y, IMouseMod* pMod) override;
  // Esc closes the open list without a choice (a press at 0,0); never reports the key handled.
  bool OnKeyDown(int x, int y, int key) override;
  bool IsHit(int x, int y) override { return mActive; }
  bool Draw(IGraphics* pGraphics) override { return true; }

  // ---- the engine's ShowSelectionOverlay / HideSelectionOverlay ----
  void SetActive(bool active) { mActive = active; }
  bool IsActive() const { return mActive; }

 private:
  vandril* mEngine;
  bool mActive = false;
};
