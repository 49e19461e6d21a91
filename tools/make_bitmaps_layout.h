#pragma once
// Where the editor's controls sit, for the background and the control pictures to line up.
#include "editor_positions.h"
#include "make_bitmaps.h"

namespace bitmaps::layout {

struct Pt {
  int x, y;
};
constexpr int kKbX = 116, kKbY = 380, kWhiteW = 19, kWhiteH = 118, kBlackW = 11, kBlackH = 90;
constexpr int kBlackOffsets[5] = {12, 34, 69, 90, 110};
constexpr int kWhiteNotes[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackNotes[5] = {1, 3, 6, 8, 10};
constexpr int kFirstPlayable = 4, kLastPlayable = 50;
using editor_positions::kFretX;
using editor_positions::kFretY;
using editor_positions::kNeckRowY;
using editor_positions::kVelocitySliderX;
constexpr int kNeckLeft[9] = {150, 198, 235, 270, 304, 335, 364, 392, 418};
constexpr int kBenderTop[12] = {282, 266, 250, 235, 219, 204, 188, 173, 157, 142, 126, 111};

// The dot centre on string s at fret f, where the dot bitmaps land.
inline float dot_cx(int f) { return kFretX[f] + 10.0f; }
inline float dot_cy(int s, int f) { return kFretY[s][f] + 9.5f; }
// String centre line at editor x, through the dot centres.
// Straight lines from the open-string dot to the last-fret dot stay within

// The whole panel: sections, labels, neck and keyboard, drawn once under every control.
void draw_background(Canvas& c, int frame, int frames);

}  // namespace bitmaps::layout
