#pragma once
// "Mute Behavior": the three-position knob at 453,105. Its marks lie in a band right of the
// knob, so a click on the knob itself acts as a plain knob click; a drag carried into the band
// jumps to the position of the band's row under the pointer.
#include "IvandrilZoneKnobControl.h"

class IvandrilSustainKnobControl : public IvandrilZoneKnobControl {
 public:
  // The place and the parameter are the class's own; x, y and paramIdx are not used.
  IvandrilSustainKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& bitmap,
                             int unused, double gearing);
};
