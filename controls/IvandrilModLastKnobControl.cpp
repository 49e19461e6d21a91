// The mod-last knob's marks around it at 97,332; its lowest two marks reach under the bend-last
// knob's.
#include "IvandrilModLastKnobControl.h"

namespace {
// Positions 1 to 5 of the parameter (1..5) as normalised values.
constexpr IvandrilZoneKnobControl::zone kZones[] = {
    {0.0, 9, 116, 364, 375},    {0.25, 9, 116, 342, 364},   {0.5, 101, 130, 332, 352},
    {0.75, 120, 171, 342, 357}, {1.0, 120, 171, 357, 375},
};
constexpr IvandrilZoneKnobControl::area kArea = {10, 332, 171, 375};
constexpr int kParam = 19;  // "Mod Last Notes"
}  // namespace

IvandrilModLastKnobControl::IvandrilModLastKnobControl(IPlugBase* pPlug, vandril* engine, int, int, int,
                                                       const IBitmap& bitmap, int, double gearing)
    : IvandrilZoneKnobControl(pPlug, engine, 97, 332, kParam, bitmap, gearing, kZones, kArea, false) {}
