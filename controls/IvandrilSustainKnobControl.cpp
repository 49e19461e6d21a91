// The mute-behaviour knob's three labels.
#include "IvandrilSustainKnobControl.h"

namespace {
// The knob's bitmap paints RETRIG, MUTE and SUSTAIN with their lamps right of the dial, one
// row of 17 pixels each with the text's top at y 113, 130 and 147 and the lamps from x 509
// (draw_sustain in tools/make_bitmaps_draw.cpp). Each row, lamp and label, up to the knob's
// right edge (x 559) and half-way to the next row, picks its position: 0, 1 and 2 of the
// parameter (0..2).
constexpr IvandrilZoneKnobControl::zone kZones[] = {
    {0.0, 507, 559, 104, 125},  // RETRIG: mute and retrigger
    {0.5, 507, 559, 125, 142},  // MUTE
    {1.0, 507, 559, 142, 164},  // SUSTAIN
};
// A drag over the labels' column moves from label to label; elsewhere it turns the knob.
constexpr IvandrilZoneKnobControl::area kArea = {508, 105, 559, 164};
constexpr int kParam = 16;  // "Mute Behavior"
}  // namespace

IvandrilSustainKnobControl::IvandrilSustainKnobControl(IPlugBase* pPlug, vandril* engine, int, int, int,
                                                       const IBitmap& bitmap, int, double gearing)
    : IvandrilZoneKnobControl(pPlug, engine, 453, 105, kParam, bitmap, gearing, kZones, kArea, true) {}
