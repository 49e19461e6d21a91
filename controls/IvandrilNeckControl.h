#pragma once
// The neck position fader of one string: fixed fret places along the pictured neck. Only one
// neck fader follows the mouse at a time; the engine's neck_drag_active says which drag runs
// (and keeps note-ons out meanwhile), and the release rebuilds the note map once.
#include "IvandrilFaderControl.h"

class IvandrilNeckControl : public IvandrilFaderControl {
 public:
  // Horizontal, custom preset on release. stringNumber 1..5 names the neck_fret entry
  // 6 - stringNumber, the one the parameter sets.
  IvandrilNeckControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx, const IBitmap& handle,
                      const IBitmap& number, int stringNumber, double divisor, int wideningRight, bool numberOption);

  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // The drag has already moved the handle; the release only lets notes play on the new map.
  void OnPressCancelled(bool) override { OnMouseUp(0, 0, nullptr); }
  // The fret band that x falls in, over the divisor; y does not matter.
  double ValueAtPoint(int x, int y) override;
  // The handle's place for the position the value gives.
  IRECT GetHandleRECT(double value = -1.0) const override;

  int StringNumber() const { return mStringNumber; }
  int RememberedPosition() const { return mRememberedPosition; }

 private:
  int FretEntry() const;

  int mRememberedPosition = 0;
  int mStringNumber;
  double mDivisor;
};
