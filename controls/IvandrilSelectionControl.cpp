// The overlay's events go to the engine, which hands them to the open drop-down.
#include "IvandrilSelectionControl.h"

#include "vandril.h"

IvandrilSelectionControl::IvandrilSelectionControl(IPlugBase* pPlug, vandril* engine, int x, int y,
                                                   const IBitmap& background)
    : IBitmapControl(pPlug, x, y, background), mEngine(engine) {}

void IvandrilSelectionControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  // Forwards only while the overlay is active; a null engine is skipped, so nothing reaches an
  // open list.
  if (mActive && mEngine) mEngine->ForwardMouseDown(x, y, pMod);
}

void IvandrilSelectionControl::OnMouseOver(int x, int y, IMouseMod* pMod) {
  if (mActive && mEngine) mEngine->ForwardMouseOver(x, y, pMod);
}

bool IvandrilSelectionControl::OnKeyDown(int x, int y, int key) {
  // Key code 27 is Esc; it is acted on only while the overlay is active, so it does nothing when
  // no list is open.
  if (mActive && key == 27 && mEngine) {
    // A default modifier set, so the forwarded press carries no modifier keys.
    IMouseMod none;
    mEngine->ForwardMouseDown(0, 0, &none);
  }
  return false;
}
