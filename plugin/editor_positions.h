#pragma once
// Where the pictured neck, the neck faders and the velocity-map sliders lie on the editor. The
// plug-in's controls and the painter of the background under them both read these, so the
// picture and what a click or a dot finds there cannot drift apart.

namespace editor_positions {

// Left edge of a neck dot at fret 0-24.
constexpr int kFretX[25] = {152, 194, 232, 268, 301, 333, 363, 392, 419, 444, 468, 491, 512,
                            533, 551, 570, 587, 603, 618, 633, 646, 659, 671, 683, 683};

// Top edge of a neck dot on string 0-5 at fret 0-24; string 6 has no dots on the picture.
constexpr int kFretY[6][25] = {
    {296, 296, 296, 294, 293, 293, 292, 292, 291, 291, 291, 291, 290, 290, 290, 289, 289, 289, 289, 289, 289, 288, 288, 288, 288},
    {303, 303, 304, 302, 302, 301, 301, 301, 301, 300, 300, 300, 300, 300, 300, 299, 299, 299, 299, 299, 299, 299, 299, 298, 298},
    {311, 311, 311, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 310, 309, 309, 309, 309, 309, 309, 309, 309, 309},
    {319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 319, 320, 320, 320, 320, 320, 320},
    {327, 327, 327, 327, 328, 328, 328, 328, 328, 329, 329, 329, 329, 329, 329, 329, 329, 330, 330, 330, 330, 330, 330, 330, 330},
    {335, 335, 335, 336, 336, 337, 337, 337, 337, 338, 338, 338, 339, 339, 339, 339, 339, 340, 340, 340, 340, 340, 340, 340, 340}};

// Top of the neck-position faders' rows, string 1 (top) to string 5.
constexpr int kNeckRowY[5] = {116, 151, 186, 221, 256};

// Left edge of the velocity-map sliders, "Velocity Map 0" (left) to "Velocity Map 9".
constexpr int kVelocitySliderX[10] = {972, 995, 1018, 1040, 1063, 1085, 1108, 1131, 1154, 1177};

}  // namespace editor_positions
