// The editor's background picture: the panel, its sections and labels, the neck with its
// frets and strings, and the keyboard, placed where the controls drawn over it expect them.
#include "make_bitmaps_layout.h"
#include "make_bitmaps_paint.h"

namespace bitmaps::layout {
using namespace paint;

namespace {
// about a pixel of every dot and look like real strings.
float string_y(int s, float x) {
  float t = (x - dot_cx(0)) / (dot_cx(23) - dot_cx(0));
  return dot_cy(s, 0) + t * (dot_cy(s, 23) - dot_cy(s, 0));
}
// Fret wire between the dot of fret f and that of fret f + 1 (f = 0 is the nut).
float wire_x(int f) { return (dot_cx(f) + dot_cx(f + 1)) / 2; }

bool key_in_range(int key) { return key >= kFirstPlayable && key <= kLastPlayable; }

void draw_white_key(Canvas& c, int x, int y, bool active, bool marked) {
  RGBA top = active ? hex(0xF1EEE6) : hex(0x8C8A85), bottom = active ? hex(0xD9D5CA) : hex(0x6E6C68);
  fill(c, x, y, x + kWhiteW, y + kWhiteH, hex(0x0A0A0B));
  vgrad(c, x + 1, y, x + kWhiteW - 1, y + kWhiteH - 4, top, bottom);
  vgrad(c, x + 1, y + kWhiteH - 4, x + kWhiteW - 1, y + kWhiteH - 1, scale(bottom, 0.8f), scale(bottom, 0.6f));
  if (marked) disc(c, x + kWhiteW / 2.0f, y + kWhiteH - 12.0f, 2.2f, hex(0x7FA83A));
}
void draw_black_key(Canvas& c, int x, int y, RGBA top, RGBA bottom) {
  fill(c, x - 1, y, x + kBlackW + 1, y + kBlackH + 1, hex(0x000000, 0.5f));
  vgrad(c, x, y, x + kBlackW, y + kBlackH, top, bottom);
  vgrad(c, x + 2, y + kBlackH - 9, x + kBlackW - 2, y + kBlackH - 2, scale(top, 2.2f), scale(bottom, 1.6f));
  fill(c, x + 2, y, x + 3, y + kBlackH - 10, hex(0xFFFFFF, 0.08f));
}

void draw_keyboard(Canvas& c) {
  rrect(c, kKbX - 5, kKbY - 9, kKbX + 36 * kWhiteW + 5, kKbY + kWhiteH + 5, 4, hex(0x060607));
  vgrad(c, kKbX - 2, kKbY - 6, kKbX + 36 * kWhiteW + 2, kKbY, hex(0x3A1E1A), hex(0x1A0E0C));  // felt strip
  for (int w = 0; w < 36; ++w) {
    int key = w == 35 ? 60 : 12 * (w / 7) + kWhiteNotes[w % 7];
    draw_white_key(c, kKbX + w * kWhiteW, kKbY, key_in_range(key), key == kFirstPlayable || key == kLastPlayable);
  }
  for (int o = 0; o < 5; ++o)
    for (int b = 0; b < 5; ++b) {
      int key = 12 * o + kBlackNotes[b];
      bool in = key_in_range(key);
      draw_black_key(c, kKbX + 133 * o + kBlackOffsets[b], kKbY, in ? hex(0x2A2B2E) : hex(0x3E3E40),
                     in ? hex(0x0C0C0D) : hex(0x2A2A2C));
    }
  // Shade below the felt.
  vgrad(c, kKbX, kKbY, kKbX + 36 * kWhiteW, kKbY + 4, hex(0x000000, 0.45f), hex(0x000000, 0.0f));
}

void draw_neck(Canvas& c) {
  const float x0 = 140, xn = wire_x(0), x1 = 704;
  auto edge_top = [&](float x) { return string_y(0, x) - 7.5f; };
  auto edge_bot = [&](float x) { return string_y(5, x) + 7.5f; };
  // Board: dark wood with faint grain, slight shadow below.
  for (int x = int(x0); x < int(x1); ++x) {
    float t = edge_top(x + 0.5f), b = edge_bot(x + 0.5f);
    for (int y = int(t) - 1; y <= int(b) + 3; ++y) {
      float py = y + 0.5f;
      if (py > b && py < b + 4) c.blend(x, y, hex(0x000000, 0.45f * (1 - (py - b) / 4)));
      float cov = std::clamp(std::min(py - t, b - py) + 0.5f, 0.0f, 1.0f);
      if (cov <= 0) continue;
      float v = (py - t) / std::max(1.0f, b - t);  // across the board, so grain follows its taper
      float grain = 0.5f + 0.5f * std::sin(v * 37.0f + std::sin(x * 0.021f + v * 3.0f) * 1.3f);
      RGBA wood = mix(hex(0x261913), hex(0x2D1E15), grain * 0.6f);
      if (x < xn) wood = mix(hex(0x1A1512), hex(0x211A15), grain * 0.5f);  // headstock side
      c.blend(x, y, wood, cov);
    }
  }
  // Binding along both edges.
  line(c, x0, edge_top(x0) + 0.5f, x1, edge_top(x1) + 0.5f, 1.0f, hex(0xBFAE8E, 0.5f));
  line(c, x0, edge_bot(x0) - 0.5f, x1, edge_bot(x1) - 0.5f, 1.0f, hex(0xBFAE8E, 0.4f));
  // Position inlays.
  for (int f : {3, 5, 7, 9, 15, 17, 19, 21}) {
    float cx = dot_cx(f), cy = (string_y(2, cx) + string_y(3, cx)) / 2;
    disc(c, cx, cy, 2.6f, hex(0xD9D2C0, 0.55f));
  }
  {
    float cx = dot_cx(12);
    disc(c, cx, (string_y(1, cx) + string_y(2, cx)) / 2, 2.6f, hex(0xD9D2C0, 0.55f));
    disc(c, cx, (string_y(3, cx) + string_y(4, cx)) / 2, 2.6f, hex(0xD9D2C0, 0.55f));
  }
  // Nut and fret wires.
  fill(c, int(xn) - 2, int(edge_top(xn)), int(xn) + 2, int(edge_bot(xn)) + 1, hex(0xE6DFCB));
  for (int f = 1; f < 23; ++f) {
    float x = wire_x(f);
    line(c, x, edge_top(x) + 0.5f, x, edge_bot(x) - 0.5f, 1.3f, hex(0xA9AEB5));
    line(c, x + 1.0f, edge_top(x) + 1, x + 1.0f, edge_bot(x) - 1, 0.6f, hex(0x000000, 0.35f));
  }
  // Strings: thicker toward the bottom, a shadow under each.
  for (int s = 0; s < 6; ++s) {
    float w = 0.7f + s * 0.22f;
    for (int x = int(x0); x < int(x1); ++x) {
      float y = string_y(s, x + 0.5f);
      for (int yy = int(y) - 2; yy <= int(y) + 3; ++yy) {
        float d = std::fabs(yy + 0.5f - y);
        float cov = std::clamp(w / 2 + 0.5f - d, 0.0f, 1.0f);
        c.blend(x, yy + 1, hex(0x000000, 0.35f), cov);
        c.blend(x, yy, mix(hex(0xE3E6EA), hex(0xB49A6A), s / 6.0f), cov);
      }
    }
  }
  // Fret numbers under the neck.
  for (int f : {3, 5, 7, 9, 12, 15, 17, 19, 21}) {
    float cx = dot_cx(f);
    mini_number(c, int(cx) + 1, int(edge_bot(cx)) + 4, f, kInkDim);
  }
}

}  // namespace

void draw_background(Canvas& c, int, int) {
  vgrad(c, 0, 0, c.width(), c.height(), hex(0x24272C), hex(0x131417));
  // Faint horizontal brushing.
  for (int y = 0; y < c.height(); y += 3) fill(c, 0, y, c.width(), y + 1, hex(0xFFFFFF, (y % 9 == 0) ? 0.012f : 0.006f));
  // Top bar.
  vgrad(c, 0, 0, c.width(), 86, hex(0x2C3036), hex(0x1B1D21));
  fill(c, 0, 86, c.width(), 87, hex(0x000000, 0.7f));
  fill(c, 0, 87, c.width(), 88, hex(0xFFFFFF, 0.05f));
  // Bottom strip.
  fill(c, 0, 522, c.width(), 523, hex(0x000000, 0.6f));
  vgrad(c, 0, 523, c.width(), 550, hex(0x17191C), hex(0x0E0F11));

  // Sections.
  inset(c, 22, 92, 141, 380);     // bender and harmonic faders, last-notes knobs
  inset(c, 143, 92, 446, 284);    // neck position lanes
  inset(c, 448, 92, 962, 280);    // mute behaviour, selectors, damping, volume
  inset(c, 716, 284, 962, 368);   // pedal and fine tune
  inset(c, 876, 284, 962, 398);
  inset(c, 966, 92, 1244, 518);   // velocity map, gain, attack, detune, switches
  inset(c, 24, 384, 106, 514);    // wheels
  inset(c, 816, 404, 962, 518);   // badge

  // ---- top bar ----
  button(c, 33, 28, 149, 76, "", false);
  {
    // Play symbol and lettering of the demo button at rest.
    float cx = 54, cy = 52;
    polygon(c, {{cx - 5, cy - 7}, {cx + 7, cy}, {cx - 5, cy + 7}}, kInkDim);
    text(c, 68, 42, "PLAY", kInk, {1, true});
    text(c, 68, 53, "DEMO", kInkDim, {1, true});
  }
  label(c, 155, 18, "PRESET", kInkDim);
  label(c, 453, 18, "VELOCITY PRESET", kInkDim);
  rrect(c, 149, 32, 443, 72, 5, hex(0x0B0C0E));
  rrect(c, 447, 33, 741, 73, 5, hex(0x0B0C0E));
  // Title.
  text(c, 912, 27, "VARNIX", hex(0x000000, 0.6f), {4, false});
  text(c, 912, 25, "VARNIX", hex(0xDADFE6), {4, false});
  label(c, 913, 62, "SAMPLED STRING INSTRUMENT", kInkDim);
  // Help button at rest.
  disc(c, 1187.5f, 54.5f, 16.5f, hex(0x0A0B0D));
  disc_lit(c, 1187.5f, 53.5f, 15.5f, hex(0x42464D), hex(0x24272B));
  text(c, 1188, 47, "?", kInk, {2, false}, kCentre);

  // ---- left column ----
  label(c, 63, 99, "BEND", kInk, {1, true}, kCentre);
  label(c, 120, 99, "HARM", kInk, {1, true}, kCentre);
  groove(c, 57, 114, 67, 314);
  groove(c, 114, 119, 124, 300);
  for (int i = 0; i < 12; ++i) {
    int y = kBenderTop[i] + 6;
    fill(c, 48, y, 54, y + 1, kInkDim);
    if (i % 2 == 0 || i == 11) mini_number(c, 38, y - 2, i + 1, kInkDim);
  }
  for (int i = 0; i <= 10; ++i) {
    int y = 122 + i * 168 / 10;
    fill(c, 126, y, 131, y + 1, kInkDim);
  }
  label(c, 90, 318, "LAST NOTES", kInkDim, {}, kCentre);
  // Wheels: unlit slots; the lit bars and covers are controls.
  groove(c, 56, 390, 67, 494);
  groove(c, 114, 390, 125, 494);
  label(c, 62, 503, "PB", kInkDim, {}, kCentre);
  label(c, 42, 440, "", kInkDim);

  // ---- neck lanes ----
  label(c, 150, 97, "NECK POSITION", kInkDim);
  for (int p = 0; p <= 8; ++p) mini_number(c, kNeckLeft[p] + 9, 108, p, kInkDim);
  for (int s = 0; s < 5; ++s) {
    int y = kNeckRowY[s];
    groove(c, 150, y + 13, 440, y + 18);
    for (int p = 0; p <= 8; ++p) fill(c, kNeckLeft[p] + 8, y + 9, kNeckLeft[p] + 9, y + 22, hex(0x6B717A, 0.7f));
    text(c, 144, y + 12, std::to_string(s + 1), kInkDim);
  }

  // ---- neck and keyboard ----
  draw_neck(c);
  draw_keyboard(c);
  // The mod-wheel light sits over the keyboard's left end: give it a cheek block.
  rrect(c, 111, 384, 128, 499, 3, hex(0x101114));
  groove(c, 114, 390, 125, 494);
  label(c, 120, 506, "MOD", kInkDim, {}, kCentre);
  label(c, 800, 507, "KEYS 40-86", kInkDim, {}, kRight);

  // ---- middle section ----
  label(c, 506, 97, "MUTE BEHAVIOR", kInk, {1, true}, kCentre);
  label(c, 618, 96, "PICKING", kInk, {1, true}, kCentre);
  label(c, 712, 96, "BENDER", kInk, {1, true}, kCentre);
  label(c, 807, 96, "POLYPHONY", kInk, {1, true}, kCentre);
  for (int x : {578, 672, 767}) rrect(c, x, 105, x + 80, 131, 4, hex(0x0B0C0E));
  for (int i = 0; i < 6; ++i) {
    float y = 176 + i * 7.0f;
    line(c, 470, y, 820, y - 4, 0.6f + i * 0.15f, hex(0xC9CED6, 0.07f));
  }
  line(c, 520, 170, 520, 214, 1.5f, hex(0xC9CED6, 0.06f));
  label(c, 460, 232, "DAMPING", kInk, {1, true});
  groove(c, 470, 250, 655, 255);
  for (int i = 0; i <= 10; ++i) fill(c, 471 + i * 183 / 10, 262, 472 + i * 183 / 10, 266, kInkDim);
  label(c, 865, 200, "VOLUME", kInk, {1, true}, kCentre);
  knob_ticks(c, 865, 231, 18, 21, 11, -2.356f, 2.356f, kInkDim);
  // Pedal and mute lamp at rest.
  rrect(c, 752, 263, 812, 353, 6, hex(0x0A0B0D));
  rrect_v(c, 753, 264, 811, 352, 5, hex(0x30343A), hex(0x1E2024));
  text(c, 782, 268, "REV", kInkDim, {1, true}, kCentre);
  rrect(c, 760, 286, 796, 352, 10, hex(0x060607));
  rrect_v(c, 762, 288, 794, 350, 9, hex(0x2A1512), hex(0x160B09));
  text(c, 778, 315, "MUTE", hex(0x6A3A30), {}, kCentre);
  label(c, 906, 250, "FINE", kInk, {1, true}, kCentre);
  groove(c, 903, 268, 909, 382);
  fill(c, 912, 324, 918, 325, kInkDim);

  // ---- right section ----
  label(c, 1087, 145, "VELOCITY MAP", kInk, {1, true}, kCentre);
  label(c, 1222, 145, "GAIN", kInk, {1, true}, kCentre);
  for (int i = 0; i < 10; ++i) {
    groove(c, kVelocitySliderX[i] + 10, 170, kVelocitySliderX[i] + 15, 292);
    mini_number(c, kVelocitySliderX[i] + 13, 300, i, kInkDim);
  }
  groove(c, 1207, 172, 1212, 264);
  rrect(c, 1219, 168, 1237, 270, 3, hex(0x08090A));
  label(c, 979, 314, "ATTACK", kInk, {1, true});
  groove(c, 990, 332, 1200, 337);
  label(c, 979, 394, "DETUNE", kInk, {1, true});
  groove(c, 990, 412, 1200, 417);
  for (int i = 0; i <= 10; ++i) {
    int x = 994 + i * 202 / 10;
    fill(c, x, 344, x + 1, 348, kInkDim);
    fill(c, x, 424, x + 1, 428, kInkDim);
  }
  button(c, 1031, 449, 1210, 485, "PERFORMANCE MODE", false);
  button(c, 980, 457, 1026, 477, "MIDI", false);
  rrect(c, 980, 492, 1050, 542, 4, hex(0x0A0B0D));
  // Badge recess.
  rrect(c, 870, 475, 921, 516, 5, hex(0x0A0B0D));
  label(c, 889, 416, "ZORBIL TANQ", kInkDim, {}, kCentre);
  label(c, 889, 428, "VARNIX", kInk, {2, false}, kCentre);

  // ---- bottom strip ----
  rrect(c, 4, 530, 20, 546, 3, hex(0x3A3E45));
  text(c, 6, 535, "QB", hex(0x14161A));
  text(c, 25, 535, "QORVANE BAZAARS", kInkDim);
  disc(c, 1237, 538, 8.5f, hex(0x3A3E45));
  text(c, 1235, 535, "?", hex(0x14161A));
}

}  // namespace bitmaps::layout
