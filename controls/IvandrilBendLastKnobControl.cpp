// The bend-last knob's marks around it at 41,332.
#include "IvandrilBendLastKnobControl.h"

namespace {
// Positions 1 to 5 of the parameter (1..5) as normalised values.
constexpr IvandrilZoneKnobControl::zone kZones[] = {
    {0.0, 9, 60, 364, 375},   {0.25, 9, 60, 342, 364}, {0.5, 45, 74, 332, 352},
    {0.75, 64, 115, 342, 357}, {1.0, 64, 115, 357, 375},
};
constexpr IvandrilZoneKnobControl::area kArea = {10, 332, 115, 375};
constexpr int kParam = 18;  // "Pitch Bend Last Notes"
}  // namespace

IvandrilBendLastKnobControl::IvandrilBendLastKnobControl(IPlugBase* pPlug, vandril* engine, int, int, int,
                                                         const IBitmap& bitmap, int, double gearing)
    : IvandrilZoneKnobControl(pPlug, engine, 41, 332, kParam, bitmap, gearing, kZones, kArea, false) {}
