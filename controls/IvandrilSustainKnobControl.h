#pragma once
// "Mute Behavior": the three-position knob at 453,105. A click on one of its painted labels
// (RETRIG, MUTE, SUSTAIN) picks that position, and a drag over the labels moves from one to the
// next; a click or drag on the dial acts as on a plain knob.
#include "IvandrilZoneKnobControl.h"

class IvandrilSustainKnobControl : public IvandrilZoneKnobControl {
 public:
  // The place and the parameter are the class's own; x, y and paramIdx are not used.
  IvandrilSustainKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& bitmap,
                             int unused, double gearing);
};
