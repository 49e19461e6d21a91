// The pictures of the editor's controls and panels, and the table of every editor bitmap.
// All pictures are drawn from primitives and a small built-in font; places follow the
// editor layout so that controls drawn over the background line up with it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "make_bitmaps.h"
#include "make_bitmaps_layout.h"
#include "make_bitmaps_paint.h"

namespace bitmaps {
namespace {

using namespace paint;
using namespace layout;

// ---------- control bitmaps ----------

void draw_knob(Canvas& c, int k, int n) {
  // Sweeps 270 degrees evenly over the n frames: k = 0 gives -135, and with the table's 101 frames
  // k = 50 gives 0 and k = 100 gives +135, converted to radians for knob().
  float a = (-135.0f + 270.0f * k / (n - 1)) * kPi / 180.0f;
  knob(c, 16, 16, 13.5f, a, hex(0xF2F4F7));
}

// Each frame is 107 by 60 (180 / 3). Frame k turns the knob to -60, 0 or +60 degrees and lights
// the LED and label of row k; the rows sit at y 8, 25 and 42.
void draw_sustain(Canvas& c, int k, int) {
  // Three positions: 0 mute and retrigger, 1 mute, 2 sustain.
  const char* names[3] = {"RETRIG", "MUTE", "SUSTAIN"};
  float a = (-60.0f + 60.0f * k) * kPi / 180.0f;
  knob(c, 30, 33, 17, a, kAmber);
  for (int i = 0; i < 3; ++i) {
    int y = 8 + i * 17;
    led(c, 58, y + 3.5f, 2.2f, i == k, kAmber);
    text(c, 64, y, names[i], i == k ? kInk : kInkDim);
  }
  // The centre pixel falls on a label; keep it opaque text colour.
}

// Five positions 60 degrees apart, -120 to +120. Dots use sin for x and minus cos for y, so angle
// 0 lies straight above the centre (21.5, 22) at radius 19, and the dot of the current frame is
// amber.
void draw_last_knob(Canvas& c, int k, int n) {
  float a = (-120.0f + 60.0f * k) * kPi / 180.0f;
  for (int i = 0; i < n; ++i) {
    float ai = (-120.0f + 60.0f * i) * kPi / 180.0f;
    disc(c, 21.5f + std::sin(ai) * 19, 22 - std::cos(ai) * 19, 1.6f, i == k ? kAmber : kInkDim);
  }
  knob(c, 21.5f, 22, 13, a, hex(0xF2F4F7));
}

// Number on a small cap, for handle_horizontal and friends.
void draw_number_handle(Canvas& c, int k, int) {
  // Frame k shows the number k on a cap; handle_horizontal frames are 30 by 13 (1313 / 101), so k
  // runs 0 to 100.
  cap(c, 0, 0, c.width(), c.height(), false, true);
  rrect(c, 3, 2, c.width() - 3, c.height() - 2, 2, hex(0x101114));
  text(c, c.width() / 2, 3, std::to_string(k), kInk, {}, kCentre);
}
// handle and handle_v differ only in cap's last flag; their table sizes are 31 by 13 and 13 by 31.
void draw_handle(Canvas& c, int, int) { cap(c, 0, 0, c.width(), c.height(), false, true); }
void draw_handle_v(Canvas& c, int, int) { cap(c, 0, 0, c.width(), c.height(), false, false); }
// Frame height is 32 (3232 / 101), one frame per value 0 to 100; the 17 by 31 pearl body has a
// shadow one pixel lower, and the number appears above and below the middle line.
void draw_neck_handle(Canvas& c, int k, int) {
  // A pearl marker with the position number.
  rrect(c, 0, 1, 17, 32, 4, hex(0x000000, 0.6f));
  rrect_v(c, 0, 0, 17, 31, 4, hex(0xE9E2D0), hex(0xB8AE97));
  rstroke(c, 0, 0, 17, 31, 4, 1, hex(0x3A3328));
  fill(c, 3, 15, 14, 16, hex(0x6B5E48, 0.7f));
  mini_number(c, 9, 5, k, hex(0x2A241B));
  mini_number(c, 9, 21, k, hex(0x2A241B));
}
// Shared by eq_slider and eq_slider_light, both 25 by 38, so the unlit and lit sliders can be
// swapped in place; the lit one adds a glow, and both get grip lines at y 14 and 24.
void draw_eq_slider(Canvas& c, bool lit) {
  cap(c, 1, 1, 24, 37, lit, true);
  if (lit) glow(c, 12.5f, 19, 16, alpha(kAmber, 0.35f));
  for (int y : {14, 24}) fill(c, 5, y, 20, y + 1, hex(0x000000, 0.35f));
}
void draw_eq(Canvas& c, int, int) { draw_eq_slider(c, false); }
void draw_eq_light(Canvas& c, int, int) { draw_eq_slider(c, true); }
void draw_gain_slider(Canvas& c, int, int) { cap(c, 0, 0, 13, 24, false, true); }
void draw_knob_fine(Canvas& c, int, int) {
  cap(c, 1, 1, 29, 29, false, true);
}
void draw_knob_fine_numbers(Canvas& c, int k, int) {
  // Frame k shows the fine-tune value k - 50 (the fader adds 50 to pick the frame).
  cap(c, 1, 1, 29, 29, false, false);
  rrect(c, 3, 8, 27, 22, 2, hex(0x101114));
  int v = k - 50;
  // std::to_string already writes the minus sign, so only positive values get a "+": k = 0 shows
  // -50, k = 50 shows 0 in the plain ink colour, k = 100 shows +50 in amber.
  std::string s = (v > 0 ? "+" : "") + std::to_string(v);
  text(c, 15, 11, s, v == 0 ? kInk : kAmber, {}, kCentre);
}
// Frames are 18 by 15 (1515 / 101), each showing its own index 0 to 100 on a dark plate.
void draw_gray_numbers(Canvas& c, int k, int) {
  rrect(c, 0, 1, 18, 14, 3, hex(0x0E0F11, 0.92f));
  mini_number(c, 9, 5, k, hex(0xA0A6AE));
}
void draw_light_meter(Canvas& c, int, int) {
  rrect(c, 0, 0, 18, 102, 3, hex(0x08090A));
  for (int y = 4; y < 99; y += 3) {  // every segment inside the rows the cover hides
    float t = 1.0f - (y - 4) / 97.0f;  // 1 at the top
    RGBA col = t > 0.85f ? kRed : t > 0.65f ? kYellow : hex(0x4CD964);
    fill(c, 5, y, 14, y + 2, col);
    fill(c, 5, y, 14, y + 1, mix(col, hex(0xFFFFFF), 0.3f));
  }
}
// Unlit counterpart: segments every 3 rows from y 0 to 96, with the same colour bands by height,
// darkened to 16% brightness.
void draw_meter_off(Canvas& c, int, int) {
  fill(c, 0, 0, 9, 97, hex(0x08090A));
  for (int y = 0; y < 97; y += 3) {
    float t = 1.0f - y / 97.0f;
    RGBA col = t > 0.85f ? kRed : t > 0.65f ? kYellow : hex(0x4CD964);
    fill(c, 0, y, 9, y + 2, scale(col, 0.16f));
  }
}
// Shades each column by its distance d from the middle, 0 at the centre and near 1 at the edges:
// the centre is the colour lifted 45% toward white, the edges fall toward 55% of the colour. With
// width 8, column 0 gets d = |0.5 - 4| / 4 = 0.875.
void draw_light_bar(Canvas& c, RGBA col) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      float d = std::fabs(x + 0.5f - c.width() / 2.0f) / (c.width() / 2.0f);
      c.blend(x, y, mix(mix(col, hex(0xFFFFFF), 0.45f), scale(col, 0.55f), d));
    }
}
void draw_light_yellow(Canvas& c, int, int) { draw_light_bar(c, kYellow); }
void draw_light_cian(Canvas& c, int, int) { draw_light_bar(c, kCyan); }
void draw_dark_bar(Canvas& c, int, int) {
  fill(c, 0, 0, c.width(), c.height(), hex(0x060708));
  // The outer column on each side keeps the darker first fill, leaving a one-pixel rim.
  fill(c, 1, 0, c.width() - 1, c.height(), hex(0x101215));
}
void draw_hz(Canvas& c, int k, int) {
  const char* rate[11] = {"44.1", "48", "88.2", "96", "11.025", "22.05", "32", "64", "176.4", "192", "?"};
  rrect(c, 0, 0, 70, 50, 4, hex(0x0A0B0D));
  rrect_v(c, 2, 2, 68, 48, 3, hex(0x121A12), hex(0x0C120C));
  // Frames are 70 by 50 (550 / 11); frames 0 to 9 are known rates in green with KHZ below, frame
  // 10 is the red "?" with RATE.
  bool known = k < 10;
  RGBA col = known ? kGreen : kRed;
  // Strings of up to four characters use the double-size font; 11.025, 22.05 and 176.4 are longer
  // and use the bold single size. th is the text height at 7 pixels per scale step, so a scale-2
  // value starting at 17 - 7 = 10 is centred on y 17.
  Font f = std::strlen(rate[k]) <= 4 ? Font{2, false} : Font{1, true};
  int th = 7 * f.scale;
  glow(c, 35, 18, 30, alpha(col, 0.10f));
  text(c, 35, 17 - th / 2, rate[k], col, f, kCentre);
  text(c, 35, 34, known ? "KHZ" : "RATE", scale(col, 0.75f), {}, kCentre);
}
// Both states share the 10 by 9 frame and centre (5, 4.5): the lit dot adds a glow and a larger
// bright body, the unlit one a dark rim around a grey body.
void draw_dot(Canvas& c, bool on) {
  if (on) {
    glow(c, 5, 4.5f, 5, alpha(kAmber, 0.6f));
    disc_lit(c, 5, 4.5f, 3.6f, hex(0xFFF2C8), kAmber);
  } else {
    disc(c, 5, 4.5f, 3.6f, hex(0x000000, 0.7f));
    disc_lit(c, 5, 4.5f, 2.8f, hex(0x9AA1AB), hex(0x50565E));
  }
}
void draw_dot_off(Canvas& c, int, int) { draw_dot(c, false); }
void draw_dot_on(Canvas& c, int, int) { draw_dot(c, true); }
void draw_mute(Canvas& c, int, int) {
  // Lit lamp over the pedal's lamp window (window at 760..796, 286..352 in the editor).
  float x0 = 760 - 755, y0 = 286 - 283, x1 = 796 - 755, y1 = 352 - 283;
  // Subtracting (755, 283) turns editor coordinates into those of this 45 by 72 bitmap: the window
  // becomes 5..41 by 3..69, so the lamp lines up when the bitmap's corner is at (755, 283).
  glow(c, (x0 + x1) / 2, (y0 + y1) / 2, 30, alpha(kRed, 0.35f));
  rrect(c, x0, y0, x1, y1, 10, hex(0x060607));
  rrect_v(c, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 9, hex(0xFF7A55), hex(0xB02A18));
  glow(c, (x0 + x1) / 2, (y0 + y1) / 2 - 6, 14, hex(0xFFE0C0, 0.5f));
  text(c, int((x0 + x1) / 2), 32, "MUTE", hex(0xFFF4E8), {}, kCentre);
}
void draw_reverse_pedal(Canvas& c, int, int) {
  // Lit frame and tab; the middle stays clear so the mute lamp shows through.
  rstroke(c, 0, 0, 60, 90, 6, 2.0f, kAmber);
  // The 60 by 90 size matches the pedal body drawn at rest in the background (752..812 by
  // 263..353), so the lit outline falls on its edge.
  glow(c, 30, 9, 24, alpha(kAmber, 0.25f));
  text(c, 30, 5, "REV", kAmber, {1, true}, kCentre);
  disc(c, 30, 45.5f, 1.5f, kAmber);
}
// Same 116 by 48 size and inner layout as the demo button in the background (33..149 by 28..76):
// the triangle at x 21 and the text at x 35 are the background's 54 and 68 less the 33 offset.
void draw_audition(Canvas& c, int, int) {
  button(c, 0, 0, 116, 48, "", true, kGreen);
  float cx = 21, cy = 24;
  glow(c, cx, cy, 14, alpha(kGreen, 0.35f));
  polygon(c, {{cx - 5, cy - 7}, {cx + 7, cy}, {cx - 5, cy + 7}}, kGreen);
  text(c, 35, 14, "PLAY", kGreen, {1, true});
  text(c, 35, 25, "DEMO", scale(kGreen, 0.8f), {1, true});
}
// Lit version of the background's PERFORMANCE MODE button, which spans 1031..1210 by 449..485, the
// same 179 by 36.
void draw_animations(Canvas& c, int, int) { button(c, 0, 0, 179, 36, "PERFORMANCE MODE", true); }
// The three format badges share this frame and differ only in the amber name.
void draw_format(Canvas& c, const char* name) {
  rrect(c, 0, 0, 47, 37, 5, hex(0x0A0B0D));
  rrect_v(c, 1, 1, 46, 36, 4, hex(0x3C4047), hex(0x23262A));
  rstroke(c, 3, 3, 44, 34, 3, 1, hex(0x8A9099, 0.5f));
  text(c, 24, 8, "FORMAT", kInkDim, {}, kCentre);
  text(c, 24, 19, name, kAmber, {1, true}, kCentre);
}
void draw_format_vst3(Canvas& c, int, int) { draw_format(c, "VST3"); }
void draw_format_aax(Canvas& c, int, int) { draw_format(c, "AAX"); }
void draw_format_app(Canvas& c, int, int) { draw_format(c, "APP"); }
// Lit copy of the bottom-strip logo: with its corner at (2, 528) its box and letters fall on the
// background's box at (4, 530) and lettering at (6, 535) and (25, 535).
void draw_logo_on(Canvas& c, int, int) {
  rrect(c, 0, 0, 121, 20, 3, hex(0x2A2D33));
  rrect(c, 2, 2, 18, 18, 3, kAmber);
  text(c, 4, 7, "QB", hex(0x14161A));
  text(c, 23, 7, "QORVANE BAZAARS", kAmber);
}
// Lit help dot: with its corner at (1227, 528) the disc and "?" land on the background's dot at
// (1237, 538) and its "?" at (1235, 535).
void draw_help_on(Canvas& c, int, int) {
  glow(c, 10, 10, 10, alpha(kAmber, 0.4f));
  disc(c, 10, 10, 8.5f, kAmber);
  text(c, 8, 7, "?", hex(0x14161A));
}

// ---------- drop-down selectors ----------

const std::vector<std::string> kPresetNames = {
    "[00] STRONG FLAVOUR", "[01] FIVE CUPS AND GO", "[02] WHITE TEA",        "[03] WAKE UP CALL",
    "[04] EVENING CUP OF TEA", "[05] AGED AND RUSTY", "[06] KEEP IT CLASSY",  "[07] BETTER THAN CAFE",
    "[08] TEA O'CLOCK",    "[09] MIXED BUT STILL GOOD", "[10] DRINK IT SOLO", "[11] TEA FOR TWO",
    "[12] DARK EARL",      "<CUSTOM PRESET>"};
// In every list the entry index is the frame index of the matching _select and _move bitmaps, so
// kTable gives those entries as many frames as the list has names (8 here, 14 for the presets).
const std::vector<std::string> kVelocityNames = {"FLAT",      "SOFT RAMP", "LINEAR",     "NATURAL",
                                                 "HALF RANGE", "WHISPER",  "EXPRESSIVE", "CUSTOM"};
const std::vector<std::string> kNeckNames = {"LOW POSITIONS", "STANDARD", "MID NECK", "HIGH POSITIONS"};
const std::vector<std::string> kPolyNames = {"1 VOICE", "2 VOICES", "3 VOICES", "6 VOICES",
                                             "10 VOICES", "20 VOICES", "30 VOICES", "64 VOICES"};
const std::vector<std::string> kBenderNames = {"STEPS", "SMOOTH"};
const std::vector<std::string> kPickingNames = {"AUTO", "DOWN", "UP", "ALTERNATE"};

// Four rows, 7, 5, 3 and 1 pixels wide, each one pixel lower and narrower on both sides, form a
// down-pointing triangle from cy - 2 to cy + 1.
void arrow_down(Canvas& c, float cx, float cy, RGBA col) {
  for (int i = 0; i < 4; ++i) fill(c, int(cx) - 3 + i, int(cy) - 2 + i, int(cx) + 4 - i, int(cy) - 1 + i, col);
}
// Closed selector showing one entry.
void draw_select(Canvas& c, const std::string& s, bool big) {
  // big is used by the preset-style lists: wider margins, green text and a 24-pixel arrow box
  // instead of 14. Text is centred on the 7-pixel glyph height: a 40-high presets frame puts it at
  // y 16, a 26-high small frame at y 9.
  int w = c.width(), h = c.height();
  rrect(c, 0, 0, w, h, big ? 5 : 4, hex(0x0A0B0D));
  rrect_v(c, 1, 1, w - 1, h - 1, big ? 4 : 3, hex(0x181B17), hex(0x10130F));
  fill(c, 3, 2, w - 3, 3, hex(0xFFFFFF, 0.05f));
  Font f{1, big};
  text(c, big ? 12 : 6, (h - 7) / 2, s, big ? kGreen : kInk, f);
  rrect(c, w - (big ? 24 : 14), 3, w - 3, h - 3, 3, hex(0x2A2E33));
  arrow_down(c, w - (big ? 13.5f : 8.5f), h / 2.0f, kInk);
}
// Open list: rows of height `rh` from `first` (list coordinates), text at x `tx`.
// The list starts just below the closed selector, which stays visible above it.
void draw_drop(Canvas& c, const std::vector<std::string>& rows, int first, int rh, int tx, bool big) {
  // The panel starts three pixels above the first row, and nothing above it is drawn. For presets,
  // rows start at 20, 30 apart, so 14 rows end at 440 inside the 462-high bitmap.
  int w = c.width(), h = c.height(), top = first - 3;
  rrect(c, 0, top, w, h, 5, hex(0x050506, 0.96f));
  rrect_v(c, 1, top + 1, w - 1, h - 1, 4, hex(0x22252A), hex(0x1A1C20));
  for (size_t r = 0; r < rows.size(); ++r) {
    int y = first + int(r) * rh;
    // Every row after the first gets a faint separator on its top edge.
    if (r > 0) fill(c, 6, y, w - 6, y + 1, hex(0xFFFFFF, 0.05f));
    text(c, tx, y + (rh - 7) / 2, rows[r], kInk, {1, big});
  }
}
// Highlighted row, drawn over the list where the row lies.
void draw_move(Canvas& c, const std::string& s, int rh, int tx, bool big) {
  // The highlight is one row of height rh at the top of each frame; for presets the frame is 32
  // high (448 / 14) and the bar 30.
  int w = c.width();
  rrect_v(c, 0, 0, w, rh, 3, mix(kAmber, hex(0xFFFFFF), 0.15f), scale(kAmber, 0.8f));
  // Dark text on the amber bar; (rh - 7) / 2 centres it, at y 11 for 30-pixel rows.
  text(c, tx, (rh - 7) / 2, s, hex(0x1A1408), {1, big});
  fill(c, 0, rh, w, c.height(), hex(0x000000, 0.0f));
}

// Expands to three DrawFn-shaped functions per list. _select and _move index names with the frame
// number, so their frame counts in kTable must not exceed the list length; _drop draws every entry
// in one frame. _move shifts the text 4 pixels left for big lists and 2 for small ones, so presets
// text moves from 12 to 8.
#define SELECTOR(prefix, names, big, first, rh, drop_tx)                                                  \
  void draw_##prefix##_select(Canvas& c, int k, int) { draw_select(c, names[k], big); }                  \
  void draw_##prefix##_drop(Canvas& c, int, int) { draw_drop(c, names, first, rh, drop_tx, big); }       \
  void draw_##prefix##_move(Canvas& c, int k, int) { draw_move(c, names[k], rh, drop_tx - (big ? 4 : 2), big); }

// List-local first rows: global preset list starts 18 below the selector, others 16 (rows from y 70);
// the small lists start 10 below (rows from y 134, selectors at y 105).
SELECTOR(presets, kPresetNames, true, 20, 30, 12)
SELECTOR(presetsv, kVelocityNames, true, 21, 30, 12)
SELECTOR(presetsn, kNeckNames, true, 21, 30, 12)
SELECTOR(polyphony, kPolyNames, false, 19, 24, 8)
SELECTOR(bender_behaviour, kBenderNames, false, 19, 24, 8)
SELECTOR(picking, kPickingNames, false, 19, 24, 8)

// ---------- MIDI page ----------

struct CCField {
  // Top-left corner of a field on the 1249 by 525 page; every part of the field is placed relative
  // to it.
  int x, y;
  const char* name;
};
// Eleven fields run down the column at x 278 and five at x 607, 36 pixels apart from y 71.
const CCField kCCFields[16] = {
    {278, 71, "POLYPHONY"},      {278, 107, "VOLUME"},           {278, 143, "GAIN"},
    {278, 179, "VELOCITY PRESET"}, {278, 215, "NOTE ATTACK"},    {278, 251, "NOTE DETUNE"},
    {278, 287, "FINE TUNE"},     {278, 323, "PITCH INTERVAL"},   {278, 359, "REVERSED SUSTAIN"},
    {278, 395, "MIN HARMONIC MIX"}, {278, 431, "MAX HARMONIC MIX"}, {607, 71, "BEND LAST NOTES"},
    {607, 107, "MOD LAST NOTES"}, {607, 143, "PITCH BEHAVIOUR"}, {607, 179, "PICKING"},
    {607, 215, "DAMPING"}};

// Draws the + and - buttons stacked at L + 96..108; dim is used by the armed overlay, which calls
// it with L = T = 0.
void cc_plus_minus(Canvas& c, int L, int T, bool dim) {
  RGBA col = dim ? kInkDim : kInk;
  rrect(c, L + 96, T + 1, L + 108, T + 13, 2, hex(0x2E3238));
  rrect(c, L + 96, T + 16, L + 108, T + 29, 2, hex(0x2E3238));
  text(c, L + 99, T + 4, "+", col);
  text(c, L + 99, T + 19, "-", col);
}

void draw_midi_cc(Canvas& c, int, int) {
  vgrad(c, 0, 0, c.width(), c.height(), hex(0x202328), hex(0x121316));
  inset(c, 14, 12, 1235, 512);
  label(c, 40, 28, "MIDI CONTROLLER ASSIGNMENT", kInk, {2, false});
  for (const auto& f : kCCFields) {
    // Each field puts its name right-aligned to end at L + 36, the number box at L + 40..94, then
    // +/- and LEARN at L + 115..180, all from top T.
    int L = f.x, T = f.y;
    label(c, L + 36, T + 11, f.name, kInk, {}, kRight);
    rrect(c, L + 40, T + 2, L + 94, T + 28, 3, hex(0x08090A));
    rrect(c, L + 41, T + 3, L + 93, T + 27, 2, hex(0x101411));
    cc_plus_minus(c, L, T, false);
    button(c, L + 115, T + 1, L + 180, T + 29, "LEARN", false);
  }
  // Help text is wrapped to 44 characters per line.
  std::vector<std::string> help = wrap(
      "CHOOSE A CONTROLLER NUMBER WITH + AND -, OR PRESS LEARN AND MOVE A KNOB OR SLIDER ON YOUR MIDI "
      "CONTROLLER. NUMBERS SHOWN IN RED ARE TAKEN BY ANOTHER CONTROL AND ARE CLEARED ON CLOSING. "
      "CONTROLLER 64 IS ALWAYS THE SUSTAIN PEDAL.",
      44);
  int y = 90;
  // The box grows with the text: 14 pixels per line from y 90 plus 14 below, so six lines end at
  // 90 + 84 + 14 = 188.
  inset(c, 840, 70, 1215, 90 + 14 * int(help.size()) + 14);
  for (auto& l : help) {
    text(c, 854, y, l, kInkDim);
    y += 14;
  }
  button(c, 137, 473, 300, 499, "RESET ALL", false);
  button(c, 1026, 458, 1115, 499, "CLOSE", false);
}
void draw_midi_cc_check(Canvas& c, int, int) {
  // Armed field: lit outline of the number box (its text shows through), dim +/- and a lit learn button.
  rstroke(c, 40, 2, 94, 28, 3, 1.5f, kGreen);
  cc_plus_minus(c, 0, 0, true);
  button(c, 115, 1, 180, 29, "LISTEN", true, kGreen);
  // (90, 15) is the centre of the single 180 by 30 frame, where the centre tag is stamped; setting
  // it to opaque green keeps that pixel from being left transparent.
  c.set(90, 15, alpha(kGreen, 1.0f));
}

// ---------- help overlay ----------

struct HelpSpot {
  // l, t, r and b bound a spot's ? button in editor coordinates; help_buttons draws each button
  // from them.
  int l, t, r, b, dx, dy;
  const char* name;
  const char* title;
  const char* body;
};
// Entry i is drawn by draw_help<i>, and kTable lists HELP(i) under the same name, so the order
// here and there must agree.
const HelpSpot kHelp[22] = {
    {47, 112, 75, 141, 47, 141, "help_pitch_bend", "PITCH BEND INTERVAL",
     "HOW FAR THE PITCH WHEEL BENDS, FROM 1 TO 12 SEMITONES. ALT-CLICK FOR 2."},
    {105, 113, 131, 142, 59, 141, "help_mod_wheel", "MOD WHEEL HARMONICS",
     "THE TWO HANDLES SET THE RANGE OF HARMONIC MIX THE MOD WHEEL SWEEPS THROUGH."},
    {910, 465, 934, 492, 536, 291, "help_badges", "FORMAT BADGE", "SHOWS WHICH FORMAT OF VARNIX IS RUNNING."},
    {934, 307, 961, 337, 699, 157, "help_fine_tune", "FINE TUNE",
     "DETUNES THE WHOLE INSTRUMENT BY UP TO 50 CENTS EITHER WAY. ALT-CLICK TO CENTRE."},
    {107, 429, 136, 457, 136, 328, "help_harmonics", "HARMONICS LIGHT",
     "LIGHTS UP AS THE MOD WHEEL BRINGS IN THE HARMONIC SAMPLES."},
    {152, 465, 180, 493, 121, 296, "help_keyboard", "KEYBOARD",
     "SHOWS THE NOTES YOU PLAY. CLICK A KEY TO HEAR IT: HIGHER ON THE KEY PLAYS SOFTER."},
    {74, 337, 101, 365, 54, 162, "help_last_notes", "LAST NOTES",
     "HOW MANY OF THE MOST RECENT NOTES THE PITCH BEND AND THE MOD WHEEL AFFECT."},
    {748, 286, 777, 314, 477, 315, "help_mute", "MUTE", "LIGHTS WHILE PALM MUTING IS ON. CLICK REV TO REVERSE THE PEDAL."},
    {167, 272, 195, 302, 198, 46, "help_neck_position", "NECK POSITION",
     "WHERE ON THE NECK EACH STRING IS PLAYED. THE DOTS SHOW THE PLAYABLE POSITIONS."},
    {74, 427, 102, 457, 59, 300, "help_pb_mod", "WHEEL LIGHTS", "SHOW WHERE THE PITCH BEND AND MOD WHEELS ARE."},
    {847, 75, 873, 103, 469, 108, "help_polyphony", "POLYPHONY", "HOW MANY NOTES MAY SOUND AT ONCE."},
    {295, 8, 324, 38, 121, 35, "help_preset_c", "PRESETS", "CHOOSE ONE OF THE FACTORY SOUNDS OR YOUR OWN SETTINGS."},
    {505, 8, 533, 38, 287, 35, "help_preset_v", "VELOCITY PRESET",
     "CHOOSE HOW KEY VELOCITY MAPS TO LOUDNESS, OR SHAPE IT WITH THE VELOCITY MAP."},
    {1070, 381, 1099, 413, 512, 257, "help_release", "NOTE DETUNE", "ADDS A SMALL RANDOM DETUNE TO EACH NOTE."},
    {530, 72, 559, 103, 116, 104, "help_sustain", "MUTE BEHAVIOR",
     "WHAT THE SUSTAIN PEDAL DOES: MUTE AND RETRIGGER, MUTE, OR SUSTAIN."},
    {1100, 136, 1128, 168, 617, 129, "help_velocity_map", "VELOCITY MAP",
     "LOUDNESS FOR EACH TENTH OF THE VELOCITY RANGE, SOFT AT THE LEFT TO HARD AT THE RIGHT."},
    {817, 213, 845, 241, 793, 241, "help_volume", "VOLUME", "OUTPUT VOLUME OF THE INSTRUMENT."},
    {1011, 451, 1040, 480, 692, 325, "help_midi", "MIDI", "OPENS THE PAGE THAT ASSIGNS MIDI CONTROLLERS."},
    {1027, 290, 1057, 321, 549, 151, "help_attack", "NOTE ATTACK", "HOW SOFTLY OR SHARPLY EACH NOTE STARTS."},
    {733, 75, 763, 103, 678, 108, "help_bender_behaviour", "BENDER",
     "STEPS BENDS IN SEMITONES; SMOOTH BENDS FREELY, AN OCTAVE DOWNWARD."},
    {630, 75, 660, 103, 575, 108, "help_picking", "PICKING", "AUTO, DOWN, UP OR ALTERNATE STROKES."},
    {593, 211, 623, 239, 532, 238, "help_damping", "DAMPING",
     "HOW STRONGLY THE PEDAL DAMPS THE NOTES THAT ARE ALREADY SOUNDING."},
};
// Size of every help card, used both to draw it and for its kTable entries.
constexpr int kHelpW = 300, kHelpH = 120;
// Editor position of the help_buttons overlay's top-left corner; spot centres are moved by it into
// overlay coordinates.
constexpr int kOverlayX = 47, kOverlayY = 9;

void draw_help_buttons(Canvas& c, int, int) {
  rrect(c, 0, 0, c.width(), c.height(), 12, hex(0x05070A, 0.55f));
  rstroke(c, 0, 0, c.width(), c.height(), 12, 1, alpha(kAmber, 0.35f));
  for (const auto& h : kHelp) {
    // First spot: (47 + 75) / 2 - 47 = 14 and (112 + 141) / 2 - 9 = 117.5, with r = min(28, 29) /
    // 2 - 1 = 13 and a glow of radius 19.
    float cx = (h.l + h.r) / 2.0f - kOverlayX, cy = (h.t + h.b) / 2.0f - kOverlayY;
    float r = std::min(h.r - h.l, h.b - h.t) / 2.0f - 1;
    glow(c, cx, cy, r + 6, alpha(kAmber, 0.35f));
    disc(c, cx, cy + 1, r, hex(0x000000, 0.6f));
    disc_lit(c, cx, cy, r, mix(kAmber, hex(0xFFFFFF), 0.3f), scale(kAmber, 0.75f));
    text(c, int(cx) + 1, int(cy - 7), "?", hex(0x1A1408), {2, false}, kCentre);
  }
  rrect(c, 380, 452, 760, 478, 6, hex(0x0A0B0D, 0.9f));
  text(c, 570, 462, "POINT AT A ? FOR HELP - CLICK ANYWHERE TO CLOSE", kInk, {}, kCentre);
}

// The index is a template argument, so each card is a separate function with the plain DrawFn
// signature that can go in the table without any captured state.
template <int I>
void draw_help(Canvas& c, int, int) {
  const HelpSpot& h = kHelp[I];
  rrect(c, 0, 0, kHelpW, kHelpH, 8, hex(0x000000, 0.6f));
  rrect_v(c, 1, 1, kHelpW - 1, kHelpH - 1, 7, hex(0x2B2F35), hex(0x1C1E22));
  rstroke(c, 1, 1, kHelpW - 1, kHelpH - 1, 7, 1.5f, kAmber);
  disc(c, 20, 20, 9, kAmber);
  text(c, 18, 17, "?", hex(0x1A1408));
  text(c, 36, 14, h.title, kAmber, {1, true});
  int y = 40;
  // Body lines wrap at 44 characters and step 13 pixels down from y 40.
  for (auto& l : wrap(h.body, 44)) {
    text(c, 18, y, l, kInk);
    y += 13;
  }
}

// ---------- full-editor panels ----------

void veil_box(Canvas& c, int x0, int y0, int x1, int y1, const std::string& title) {
  // Darkens the whole frame at 78% before drawing the box, so these full-editor panels dim
  // everything under them; the title sits 24 below the box top and a faint rule 48 below.
  fill(c, 0, 0, c.width(), c.height(), hex(0x05070A, 0.78f));
  rrect(c, x0 - 2, y0 - 1, x1 + 2, y1 + 4, 12, hex(0x000000, 0.6f));
  rrect_v(c, x0, y0, x1, y1, 10, hex(0x2C3036), hex(0x18191D));
  rstroke(c, x0, y0, x1, y1, 10, 1, hex(0x4A4F57));
  label(c, x0 + 30, y0 + 24, title, kInk, {2, false});
  fill(c, x0 + 30, y0 + 48, x1 - 30, y0 + 49, hex(0xFFFFFF, 0.08f));
}
// chars is the wrap width in characters; lines step 14 pixels down.
void paragraph(Canvas& c, int x, int y, const std::string& s, size_t chars, RGBA col = kInk) {
  for (auto& l : wrap(s, chars)) {
    text(c, x, y, l, col);
    y += 14;
  }
}
void link(Canvas& c, int x0, int y0, int x1, int y1, const std::string& s) {
  // Cyan text centred in the box, with an underline as wide as the text two pixels above the box
  // bottom.
  text(c, (x0 + x1) / 2, y0 + (y1 - y0 - 7) / 2, s, kCyan, {}, kCentre);
  int w = text_width(s);
  fill(c, (x0 + x1) / 2 - w / 2, y1 - 2, (x0 + x1) / 2 + w / 2 + 1, y1 - 1, alpha(kCyan, 0.6f));
}

void draw_download(Canvas& c, int, int) {
  veil_box(c, 200, 150, 1050, 400, "INSTRUMENT DATA MISSING");
  paragraph(c, 232, 222,
            "THE RECORDED SAMPLES OF VARNIX ARE NOT ON THIS COMPUTER YET. CLICK DOWNLOAD TO FETCH THEM "
            "(ABOUT NINE FILES). THEY ARE STORED IN THE DATA FOLDER AND LOADED AS SOON AS THEY ARRIVE.",
            100);
  button(c, 237, 322, 388, 365, "DOWNLOAD", true);
}
void draw_downloading(Canvas& c, int, int) {
  veil_box(c, 200, 150, 1050, 400, "DOWNLOADING INSTRUMENT DATA");
  paragraph(c, 232, 222, "PLEASE WAIT WHILE THE SAMPLES ARE DOWNLOADED. YOU CAN KEEP WORKING IN YOUR HOST.", 100);
  // Dark status strip between the busy marks, whose alpha steps from 0.3 to 0.9 (0.3 + 0.15 * 4),
  // and the CANCEL button.
  rrect(c, 372, 326, 886, 362, 4, hex(0x08090A));
  button(c, 895, 322, 991, 365, "CANCEL", false);
  // Busy marks left of the status line.
  for (int i = 0; i < 5; ++i) disc(c, 250 + i * 22, 344, 4, alpha(kAmber, 0.3f + 0.15f * i));
}
void draw_downloading_err(Canvas& c, int, int) {
  // This box is 30 pixels taller than the other download panels, leaving room for the two links at
  // y 395..412 below the RETRY button.
  veil_box(c, 200, 150, 1050, 430, "DOWNLOAD FAILED");
  paragraph(c, 232, 222,
            "THE INSTRUMENT DATA COULD NOT BE DOWNLOADED. CHECK YOUR INTERNET CONNECTION AND TRY AGAIN, "
            "OR DOWNLOAD THE DATA WITH THE STANDALONE PROGRAM.",
            100);
  button(c, 237, 322, 388, 365, "RETRY", true, kRed);
  link(c, 442, 395, 570, 412, "START PROGRAM");
  link(c, 787, 395, 982, 412, "VISIT THE WEB SITE");
}
void draw_update(Canvas& c, int, int) {
  veil_box(c, 320, 130, 880, 345, "UPDATE AVAILABLE");
  // This bitmap draws only the two headings; no version values are part of it.
  text(c, 360, 196, "NEW VERSION", kInkDim);
  text(c, 568, 196, "YOUR VERSION", kInkDim);
  fill(c, 360, 240, 850, 241, hex(0xFFFFFF, 0.06f));
  paragraph(c, 360, 252, "A NEWER VERSION OF VARNIX CAN BE DOWNLOADED.", 70);
  button(c, 348, 283, 493, 320, "DOWNLOAD", true);
  button(c, 552, 284, 698, 320, "LATER", false);
}
void draw_new(Canvas& c, int, int) {
  veil_box(c, 60, 60, 1190, 490, "NEWS FROM ZORBIL TANQ");
  paragraph(c, 92, 140,
            "THERE IS SOMETHING NEW FOR VARNIX: NEW SOUNDS, TIPS AND UPDATES. CLICK MORE INFO TO READ ABOUT "
            "IT ON THE WEB SITE.",
            120);
  // A little fretboard motif on the announcement card.
  for (int s = 0; s < 6; ++s) line(c, 140, 230 + s * 22, 1110, 230 + s * 22, 1 + s * 0.3f, hex(0xC9CED6, 0.35f));
  for (int f = 0; f < 14; ++f) {
    // Frets shrink geometrically by 0.94^1.6 per fret: f = 0 lands at 140, and the divisor uses
    // exponent 22.4 (fret 14), so the last drawn wire, f = 13, stays left of 1110, where a
    // fourteenth would fall.
    float x = 140 + 970 * (1 - std::pow(0.94f, f * 1.6f)) / (1 - std::pow(0.94f, 22.4f));
    line(c, x, 224, x, 346, 2, hex(0xA9AEB5, 0.5f));
  }
  for (int f : {3, 5, 7, 9}) {
    // Dots use f - 0.5, between wires f - 1 and f, at y 285, midway between the third and fourth
    // lines (274 and 296).
    float x = 140 + 970 * (1 - std::pow(0.94f, (f - 0.5f) * 1.6f)) / (1 - std::pow(0.94f, 22.4f));
    disc(c, x, 285, 6, alpha(kAmber, 0.8f));
  }
  button(c, 81, 427, 268, 469, "MORE INFO", true);
  button(c, 1019, 427, 1169, 469, "CLOSE", false);
}
void draw_telemetry(Canvas& c, bool full) {
  // full picks which of the two options is lit; only the option rows differ between the two
  // bitmaps.
  veil_box(c, 50, 30, 1200, 505, "WELCOME TO VARNIX");
  paragraph(c, 80, 100,
            "BY USING VARNIX YOU ACCEPT ITS END-USER LICENCE. TO HELP US IMPROVE IT, VARNIX CAN SEND "
            "ANONYMOUS USAGE STATISTICS. CHOOSE HOW MUCH YOU WANT TO SHARE, THEN CLICK ACCEPT.",
            150);
  paragraph(c, 80, 150, "NO PERSONAL DATA AND NO AUDIO ARE EVER SENT.", 150, kInkDim);
  inset(c, 80, 176, 1170, 270);
  paragraph(c, 96, 188,
            "END-USER LICENCE (SUMMARY): VARNIX AND ITS RECORDED SAMPLES ARE LICENSED, NOT SOLD. YOU MAY USE "
            "THEM IN YOUR OWN MUSIC, COMMERCIAL OR NOT, ON YOUR OWN COMPUTERS. YOU MAY NOT SELL, SHARE OR "
            "REDISTRIBUTE THE SAMPLES THEMSELVES. THE FULL TEXT COMES WITH THE INSTALLER AND IS ON THE WEB SITE.",
            170, kInkDim);
  // Draws one radio row: with on, an amber outline, ring and dot; otherwise a dim ring on a darker
  // row.
  auto option = [&](int y0, int y1, bool on, const std::string& title, const std::string& sub) {
    rrect(c, 80, y0, 664, y1 + 1, 5, on ? hex(0x2A2419) : hex(0x1A1C20));
    if (on) rstroke(c, 80, y0, 664, y1 + 1, 5, 1, alpha(kAmber, 0.7f));
    float cy = (y0 + y1) / 2.0f + 0.5f;
    ring(c, 96, cy, 6, 1.5f, on ? kAmber : kInkDim);
    if (on) disc(c, 96, cy, 3.5f, kAmber);
    // A row too low for two lines carries its explanation beside the title.
    const bool one_line = y1 - y0 < 30;
    // The basic row is 24 high, so it stays on one line with the sub text 12 pixels after the
    // title; the full row is 42 high and puts the sub text 14 below.
    int ty = one_line ? int(cy) - 3 : y0 + 8;
    text(c, 112, ty, title, on ? kInk : kInkDim, {1, true});
    if (one_line) text(c, 112 + text_width(title, {1, true}) + 12, ty, sub, kInkDim);
    else text(c, 112, ty + 14, sub, kInkDim);
  };
  // What each choice sends (the usage record; only the full choice adds the machine facts).
  option(290, 314, !full, "BASIC STATISTICS", "YOUR SETTINGS, THE PLUG-IN FORMAT AND THE NAME OF YOUR SYSTEM");
  option(328, 370, full, "FULL STATISTICS", "ALSO YOUR SYSTEM VERSION, AUDIO DEVICES, PROCESSOR, MEMORY AND DISK SIZE");
  button(c, 80, 427, 270, 469, "ACCEPT", true);
}
void draw_telemetry_full(Canvas& c, int, int) { draw_telemetry(c, true); }
void draw_telemetry_basic(Canvas& c, int, int) { draw_telemetry(c, false); }

// ---------- white and black keys ----------

// Held white key; the black keys next to it are drawn at rest so they stay visible.
void draw_wk(Canvas& c, int k, int) {
  // Frames: 0 C/F, 1 D, 2 E/B, 3 G, 4 A, 5 first playable (E), 6 last playable (D), 7 out of range.
  struct Shape {
    // Widths of the black-key parts that overlap this white key's left and right edges; 0 means no
    // black key on that side.
    int left_black, right_black;  // black-key widths over the left and right edges
  };
  // Indexed by frame: 5 and 6 reuse the E and D shapes, as the first and last playable keys are an
  // E and a D.
  const Shape shapes[7] = {{0, 7}, {5, 4}, {8, 0}, {5, 5}, {7, 4}, {8, 0}, {5, 4}};
  // The out-of-range frame is a reddish key with a dark left edge and no black-key parts.
  if (k == 7) {
    vgrad(c, 0, 0, kWhiteW, kWhiteH, hex(0x9A6A5E), hex(0x6A463E));
    fill(c, 0, 0, 1, kWhiteH, hex(0x000000, 0.5f));
    return;
  }
  fill(c, 0, 0, kWhiteW, kWhiteH, hex(0x0A0A0B));
  vgrad(c, 1, 0, kWhiteW - 1, kWhiteH - 2, hex(0xF7DCA4), hex(0xE2B466));
  vgrad(c, 1, 0, kWhiteW - 1, 6, hex(0x000000, 0.25f), hex(0x000000, 0.0f));
  const Shape& s = shapes[k];
  // Black-key parts are redrawn in their rest colours over the held key, so a neighbouring black
  // key stays visible on top of the lit white key.
  if (s.left_black) vgrad(c, 0, 0, s.left_black, kBlackH, hex(0x2A2B2E), hex(0x0C0C0D));
  if (s.right_black) vgrad(c, kWhiteW - s.right_black, 0, kWhiteW, kBlackH, hex(0x2A2B2E), hex(0x0C0C0D));
  // The first and last playable keys keep their marker dot while held.
  if (k == 5 || k == 6) disc(c, kWhiteW / 2.0f, kWhiteH - 12.0f, 2.6f, hex(0x4E7F16));
}
void draw_bk(Canvas& c, int, int) {
  // One 11 by 90 frame for a held black key, laid out like the background's key at rest (body,
  // lighter front lip, highlight line) but in amber-brown.
  vgrad(c, 0, 0, kBlackW, kBlackH, hex(0x6B5530), hex(0x2C2314));
  vgrad(c, 2, kBlackH - 9, kBlackW - 2, kBlackH - 2, hex(0x9A7A40), hex(0x5A4524));
  fill(c, 2, 0, 3, kBlackH - 10, hex(0xFFFFFF, 0.12f));
}

#define HELP(i) draw_help<i>

// Each row gives the name, the width, the full height with the frames stacked, the frame count and
// the draw function. Height divided by frames is the frame each call gets, e.g. knob 3232 / 101 =
// 32, a 32 by 32 frame around knob(16, 16). Names must be distinct for find, and one-frame entries
// also need distinct name tags.
const std::vector<BitmapInfo> kTable = {
    {"knob", 32, 3232, 101, draw_knob},
    {"bg", 1250, 550, 1, draw_background},
    {"wk", 19, 944, 8, draw_wk},
    {"bk", 11, 90, 1, draw_bk},
    {"format_vst3", 47, 37, 1, draw_format_vst3},
    {"format_aax", 47, 37, 1, draw_format_aax},
    {"format_app", 47, 37, 1, draw_format_app},
    {"sustain", 107, 180, 3, draw_sustain},
    {"bend_last", 43, 220, 5, draw_last_knob},
    {"mod_last", 43, 220, 5, draw_last_knob},
    {"handle_horizontal", 30, 1313, 101, draw_number_handle},
    {"handle", 31, 13, 1, draw_handle},
    {"light_yellow", 8, 181, 1, draw_light_yellow},
    {"light_cian", 8, 181, 1, draw_light_cian},
    {"handle_v", 13, 31, 1, draw_handle_v},
    {"handle_vertical", 17, 3232, 101, draw_neck_handle},
    {"eq_slider", 25, 38, 1, draw_eq},
    {"gain_slider", 13, 24, 1, draw_gain_slider},
    {"knob_fine", 30, 30, 1, draw_knob_fine},
    {"gray_numbers", 18, 1515, 101, draw_gray_numbers},
    {"light_meter", 18, 102, 1, draw_light_meter},
    {"meter_off", 9, 97, 1, draw_meter_off},
    {"knob_fine_numbers", 30, 3030, 101, draw_knob_fine_numbers},
    {"hz", 70, 550, 11, draw_hz},
    {"dot_off", 10, 9, 1, draw_dot_off},
    {"dot_on", 10, 9, 1, draw_dot_on},
    {"light_dark_up", 9, 184, 1, draw_dark_bar},
    {"light_dark_down", 9, 104, 1, draw_dark_bar},
    {"mute", 45, 72, 1, draw_mute},
    {"presets_drop", 298, 462, 1, draw_presets_drop},
    {"presets_select", 294, 560, 14, draw_presets_select},
    {"presets_move", 284, 448, 14, draw_presets_move},
    {"presetsv_drop", 298, 284, 1, draw_presetsv_drop},
    {"presetsv_select", 294, 320, 8, draw_presetsv_select},
    {"presetsv_move", 284, 256, 8, draw_presetsv_move},
    {"presetsn_drop", 209, 169, 1, draw_presetsn_drop},
    {"presetsn_select", 206, 156, 4, draw_presetsn_select},
    {"presetsn_move", 197, 128, 4, draw_presetsn_move},
    {"reverse_pedal", 60, 90, 1, draw_reverse_pedal},
    {"animations", 179, 36, 1, draw_animations},
    {"help_buttons", 1087, 490, 1, draw_help_buttons},
    {"eq_slider_light", 25, 38, 1, draw_eq_light},
    {"midi_cc", 1249, 525, 1, draw_midi_cc},
    {"midi_cc_check", 180, 30, 1, draw_midi_cc_check},
    {"polyphony_drop", 84, 230, 1, draw_polyphony_drop},
    {"polyphony_select", 80, 208, 8, draw_polyphony_select},
    {"polyphony_move", 75, 208, 8, draw_polyphony_move},
    {"bender_behaviour_drop", 84, 77, 1, draw_bender_behaviour_drop},
    {"bender_behaviour_select", 80, 52, 2, draw_bender_behaviour_select},
    {"bender_behaviour_move", 75, 52, 2, draw_bender_behaviour_move},
    {"audition", 116, 48, 1, draw_audition},
    {"picking_drop", 84, 130, 1, draw_picking_drop},
    {"picking_select", 80, 104, 4, draw_picking_select},
    {"picking_move", 75, 104, 4, draw_picking_move},
    {"QB_HELP_ON", 20, 20, 1, draw_help_on},
    {"QB_LOGO_ON", 121, 20, 1, draw_logo_on},
    {"help_pitch_bend", kHelpW, kHelpH, 1, HELP(0)},
    {"help_mod_wheel", kHelpW, kHelpH, 1, HELP(1)},
    {"help_badges", kHelpW, kHelpH, 1, HELP(2)},
    {"help_fine_tune", kHelpW, kHelpH, 1, HELP(3)},
    {"help_harmonics", kHelpW, kHelpH, 1, HELP(4)},
    {"help_keyboard", kHelpW, kHelpH, 1, HELP(5)},
    {"help_last_notes", kHelpW, kHelpH, 1, HELP(6)},
    {"help_mute", kHelpW, kHelpH, 1, HELP(7)},
    {"help_neck_position", kHelpW, kHelpH, 1, HELP(8)},
    {"help_pb_mod", kHelpW, kHelpH, 1, HELP(9)},
    {"help_polyphony", kHelpW, kHelpH, 1, HELP(10)},
    {"help_preset_c", kHelpW, kHelpH, 1, HELP(11)},
    {"help_preset_v", kHelpW, kHelpH, 1, HELP(12)},
    {"help_release", kHelpW, kHelpH, 1, HELP(13)},
    {"help_sustain", kHelpW, kHelpH, 1, HELP(14)},
    {"help_velocity_map", kHelpW, kHelpH, 1, HELP(15)},
    {"help_volume", kHelpW, kHelpH, 1, HELP(16)},
    {"help_midi", kHelpW, kHelpH, 1, HELP(17)},
    {"help_attack", kHelpW, kHelpH, 1, HELP(18)},
    {"help_bender_behaviour", kHelpW, kHelpH, 1, HELP(19)},
    {"help_picking", kHelpW, kHelpH, 1, HELP(20)},
    {"help_damping", kHelpW, kHelpH, 1, HELP(21)},
    {"new", 1250, 550, 1, draw_new},
    {"download", 1250, 550, 1, draw_download},
    {"downloading", 1250, 550, 1, draw_downloading},
    {"downloading_err", 1250, 550, 1, draw_downloading_err},
    {"update", 1250, 550, 1, draw_update},
    {"telemetry_full", 1250, 550, 1, draw_telemetry_full},
    {"telemetry_basic", 1250, 550, 1, draw_telemetry_basic},
};

}  // namespace

// Returns the static table; the reference and its entries stay valid for the whole program.
const std::vector<BitmapInfo>& table() { return kTable; }

// Linear search by exact name; returns the first match, or nullptr when nothing matches.
const BitmapInfo* find(const std::string& name) {
  for (const auto& b : kTable)
    if (name == b.name) return &b;
  return nullptr;
}

}  // namespace bitmaps
