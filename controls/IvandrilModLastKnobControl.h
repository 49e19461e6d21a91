#pragma once
// "Mod Last Notes": how many of the last notes the mod wheel reaches, positions 1 to 5 chosen
// by dragging or by clicking the knob's marks.
#include "IvandrilZoneKnobControl.h"

class IvandrilModLastKnobControl : public IvandrilZoneKnobControl {
 public:
  // The place and the parameter are the class's own; x, y and paramIdx are not used.
  IvandrilModLastKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& bitmap,
                             int unused, double gearing);
};
