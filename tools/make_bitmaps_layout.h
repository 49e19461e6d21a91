#pragma once
// Where the editor's controls sit, for the background and the control pictures to line up.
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
constexpr int kFretX[25] = {152, 194, 232, 268, 301, 333, 363, 392, 419, 444, 468, 491, 512,
                            533, 551, 570, 587, 603, 618, 633, 646, 659, 671, 683, 683};
constexpr int kFretY[6][25] = {
    {296, 296, 296, 294, 293, 293, 292, 292, 291, 291, 291, 291, 290, 290, 290, 289, 289, 289, 289, 289, 289, 288, 288, 288, 288},
    {303, 303, 304, 302, 302, 301, 301, 301, 301, 300, 300, 300, 300, 300, 300, 299, 299, 299, 299, 299, 299, 299, 299, 298, 298},
    {311, 311, 311, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 309, 309, 309, 309, 309, 309, 309, 309, 309},
    {319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 320, 320, 320, 320, 320, 320},
    {327, 327, 327, 327, 328, 328, 328, 328, 328, 329, 329, 329, 329, 329, 329, 329, 329, 330, 330, 330, 330, 330, 330, 330, 330},
    {335, 335, 335, 336, 336, 337, 337, 337, 337, 338, 338, 338, 338, 339, 339, 339, 339, 340, 340, 340, 340, 340, 340, 340, 340}};
constexpr int kNeckLeft[9] = {150, 198, 235, 270, 304, 335, 364, 392, 418};
constexpr int kNeckRowY[5] = {116, 151, 186, 221, 256};  // strings 1 (top) to 5
constexpr int kBenderTop[12] = {282, 266, 250, 235, 219, 204, 188, 173, 157, 142, 126, 111};
constexpr int kEqX[10] = {972, 995, 1018, 1040, 1063, 1085, 1108, 1131, 1154, 1177};

// The dot centre on string s at fret f, where the dot bitmaps land.
inline float dot_cx(int f) { return kFretX[f] + 10.0f; }
inline float dot_cy(int s, int f) { return kFretY[s][f] + 9.5f; }
// String centre line at editor x, through the dot centres.
// Straight lines from the open-string dot to the last-fret dot stay within

// The whole panel: sections, labels, neck and keyboard, drawn once under every control.
void draw_background(Canvas& c, int frame, int frames);

}  // namespace bitmaps::layout
