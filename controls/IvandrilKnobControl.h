#pragma once
// The instrument's rotary knob: vertical drags turn it, Alt-release resets it, and every release
// switches the global preset to the custom one, since the settings are now the user's own.
#include "IKnobMultiControl.h"

class vandril;

class IvandrilKnobControl : public IKnobMultiControl {
 public:
  // The argument after the bitmap is not used; it keeps the constructors of the knobs alike.
  IvandrilKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& bitmap,
                      int unused, double gearing);

  // Kept from the kit: a right press opens the value entry, a double click restores the
  // control's default value.
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // A press that lost its release after the user turned the knob leaves the preset custom, as the
  // release would.
  void OnPressCancelled(bool keepChanges) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) override {}
  bool Draw(IGraphics* pGraphics) override;

  // The bound parameter's default, handed to the plug-in.
  virtual void ResetToDefault();

  bool IsDragging() const { return mDragging; }

 protected:
  // Set by the first drag event of a press; a release without it is a click.
  bool mDragging = false;
  vandril* mEngine;
};
