#pragma once
// The fine-tune fader: a knob-like handle showing the detune in cents; an Alt-click centres it
// and a double click goes back to the value the editor opened with.
#include "IvandrilFaderControl.h"

class IvandrilFineTuneControl : public IvandrilFaderControl {
 public:
  // Vertical, number option, custom preset on release; frameOffset turns -50..50 into frames.
  IvandrilFineTuneControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx,
                          const IBitmap& handle, const IBitmap& number, int frameOffset);

  // The kit's: back to the control's default value.
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override { IControl::OnMouseDblClick(x, y, pMod); }
  // The centre, 0 cents.
  void ResetToDefault() override;
};
