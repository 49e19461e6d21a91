// The mute-behaviour knob's three rows, in the band x 788..1000.
#include "IvandrilSustainKnobControl.h"

#include <climits>

namespace {
// Positions 2, 1 and 0 of the parameter (0..2) from the top row down.
constexpr IvandrilZoneKnobControl::zone kZones[] = {
    {1.0, 787, 1000, 9, 164},
    {0.5, 787, 1000, 164, 177},
    {0.0, 787, 1000, 177, 352},
};
constexpr IvandrilZoneKnobControl::area kArea = {788, INT_MIN, INT_MAX, INT_MAX};
constexpr int kParam = 16;  // "Mute Behavior"
}  // namespace

IvandrilSustainKnobControl::IvandrilSustainKnobControl(IPlugBase* pPlug, vandril* engine, int, int, int,
                                                       const IBitmap& bitmap, int, double gearing)
    : IvandrilZoneKnobControl(pPlug, engine, 453, 105, kParam, bitmap, gearing, kZones, kArea, true) {}
