/*
 * Colours are float RGBA values built from 0xRRGGBB literals. Most shapes go through shape, which
 * scans a padded bounding box and turns a signed distance at each pixel centre into coverage for
 * Canvas::blend, while a second functor picks the colour per pixel. Text is drawn from ASCII-art
 * glyph tables, dot by dot, scaled by whole numbers. The panel parts stack several of these
 * primitives in a fixed order, such as shadow, rim, body and highlight, and each later call paints
 * over the earlier ones, so reordering them changes the look.
 */
#pragma once
// Drawing primitives for the editor bitmaps: antialiased shapes, a small built-in font and
// the panel parts (insets, buttons, knobs, handles) that several pictures share.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "make_bitmaps.h"

namespace bitmaps::paint {

constexpr float kPi = 3.14159265358979f;

// Alpha is passed separately, so hex(0x000000, 0.55f) is a half-transparent black.
inline RGBA hex(uint32_t v, float a = 1.0f) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
// t is clamped, so values outside 0 to 1 give an endpoint. Alpha is interpolated along with the
// colour.
inline RGBA mix(RGBA a, RGBA b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline RGBA alpha(RGBA c, float a) { return {c.r, c.g, c.b, c.a * a}; }
// Multiplies the colour channels, capped at 1, and leaves alpha unchanged; led uses it to make its
// dark shades.
inline RGBA scale(RGBA c, float f) { return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a}; }

// Palette: dark panel, light lettering, a warm amber accent.
const RGBA kInk = hex(0xC9CED6);
const RGBA kInkDim = hex(0x7D838C);
const RGBA kAmber = hex(0xF2B441);
const RGBA kCyan = hex(0x43D3E6);
const RGBA kYellow = hex(0xF0E15A);
const RGBA kGreen = hex(0xAEFF00);
const RGBA kRed = hex(0xE2452E);

// ---------- antialiased shapes via signed distances ----------

template <class Sdf, class Col>
inline void shape(Canvas& c, float x0, float y0, float x1, float y1, Sdf sdf, Col col) {
  // The box is padded by one pixel on each side so that antialiased edges lying up to half a pixel
  // outside are still visited. It is then clipped to the canvas.
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(c.width(), static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(c.height(), static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Coverage ramps linearly from 1 at half a pixel inside the edge to 0 at half a pixel
      // outside. A distance of 0.2 outside gives 0.3.
      float cov = std::clamp(0.5f - sdf(px, py), 0.0f, 1.0f);
      if (cov > 0) c.blend(x, y, col(px, py), cov);
    }
}

// Signed distance to a rounded box, negative inside. r is clamped to half the shorter side, so a
// large radius yields a pill or circle.
inline float sd_rbox(float px, float py, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
  // q measures how far the point lies outside the inner rectangle, which is the box shrunk by r on
  // every side.
  float qx = std::fabs(px - cx) - ((x1 - x0) / 2 - r), qy = std::fabs(py - cy) - ((y1 - y0) / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float sd_segment(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  // t projects the point onto the segment, clamped to its ends. A zero-length segment falls back
  // to the distance from point a.
  float t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0f, 1.0f) : 0.0f;
  float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Integer, half-open and not antialiased; blend clips any part that falls off the canvas.
inline void fill(Canvas& c, int x0, int y0, int x1, int y1, RGBA col) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) c.blend(x, y, col);
}
inline void vgrad(Canvas& c, int x0, int y0, int x1, int y1, RGBA top, RGBA bottom) {
  for (int y = y0; y < y1; ++y) {
    // The top row gets top and row y1 - 1 gets exactly bottom. A single row uses top.
    RGBA col = mix(top, bottom, y1 - y0 > 1 ? float(y - y0) / (y1 - y0 - 1) : 0.0f);
    for (int x = x0; x < x1; ++x) c.blend(x, y, col);
  }
}
inline void rrect(Canvas& c, float x0, float y0, float x1, float y1, float r, RGBA col) {
  shape(c, x0, y0, x1, y1, [=](float x, float y) { return sd_rbox(x, y, x0, y0, x1, y1, r); },
        [=](float, float) { return col; });
}
inline void rrect_v(Canvas& c, float x0, float y0, float x1, float y1, float r, RGBA top, RGBA bottom) {
  shape(c, x0, y0, x1, y1, [=](float x, float y) { return sd_rbox(x, y, x0, y0, x1, y1, r); },
        [=](float, float y) { return mix(top, bottom, (y - y0) / std::max(1.0f, y1 - y0)); });
}
inline void rstroke(Canvas& c, float x0, float y0, float x1, float y1, float r, float w, RGBA col) {
  // Moving the distance by w / 2 puts the band of width w just inside the box edge, where the
  // distance runs from -w to 0, instead of centring it on the edge.
  shape(c, x0, y0, x1, y1,
        [=](float x, float y) { return std::fabs(sd_rbox(x, y, x0, y0, x1, y1, r) + w / 2) - w / 2; },
        [=](float, float) { return col; });
}
inline void disc(Canvas& c, float cx, float cy, float r, RGBA col) {
  shape(c, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
        [=](float, float) { return col; });
}
// Disc lit from the top left.
inline void disc_lit(Canvas& c, float cx, float cy, float r, RGBA light, RGBA dark) {
  shape(c, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
        [=](float x, float y) {
          // t is 0.5 at the centre and rises toward the lower right, with vertical position
          // counting twice as much as horizontal. The top left therefore leans toward light.
          float t = ((x - cx) * 0.45f + (y - cy) * 0.9f) / (2 * r) + 0.5f;
          return mix(light, dark, t);
        });
}
inline void ring(Canvas& c, float cx, float cy, float r, float w, RGBA col) {
  shape(c, cx - r - w, cy - r - w, cx + r + w, cy + r + w,
        [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - w / 2; },
        [=](float, float) { return col; });
}
inline void line(Canvas& c, float ax, float ay, float bx, float by, float w, RGBA col) {
  shape(c, std::min(ax, bx) - w, std::min(ay, by) - w, std::max(ax, bx) + w, std::max(ay, by) + w,
        [=](float x, float y) { return sd_segment(x, y, ax, ay, bx, by) - w / 2; }, [=](float, float) { return col; });
}
// Convex polygon, vertices clockwise on screen.
inline void polygon(Canvas& c, const std::vector<std::array<float, 2>>& v, RGBA col) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto& p : v) {
    x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
  }
  shape(c, x0, y0, x1, y1,
        [&](float x, float y) {
          float d = -1e9f;
          for (size_t i = 0; i < v.size(); ++i) {
            auto a = v[i], b = v[(i + 1) % v.size()];
            float ex = b[0] - a[0], ey = b[1] - a[1], l = std::hypot(ex, ey);
            // Each term is the signed distance to one edge's line. With clockwise order on a
            // y-down screen it is negative on the inner side, so the maximum is negative only
            // inside. For the edge (0,0) to (1,0) the term is -y.
            d = std::max(d, ((x - a[0]) * ey - (y - a[1]) * ex) / l);
          }
          return d;
        },
        [=](float, float) { return col; });
}
// Soft radial glow, for lamps.
inline void glow(Canvas& c, float cx, float cy, float r, RGBA col) {
  // No distance field here: alpha falls off as (1 - d)^2, from full at the centre to nothing at
  // radius r. blend clips any pixels outside the canvas.
  for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
    for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      if (d < 1) c.blend(x, y, col, (1 - d) * (1 - d));
    }
}

// ---------- a 5 x 7 font of our own ----------

struct Glyph {
  char ch;
  // Seven rows of five characters, top to bottom, where '#' marks a lit dot.
  const char* rows[7];
};
// clang-format off
const Glyph kFont[] = {
  {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
  {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
  {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
  {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
  {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
  {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
  {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
  {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
  {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
  {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
  {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
  {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
  {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
  {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
  {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
  {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
  {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
  {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
  {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
  {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
  {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
  {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
  {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
  {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
  {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
  {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
  {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
  {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
  {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
  {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
  {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
  {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
  {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
  {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
  {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
  {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
  {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
  {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
  {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
  {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
  {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
  {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
  {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
  {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
  {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
  {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
  {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
  {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
  {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
  {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
  {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
  {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
  {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
  {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
  {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};
// Narrow 3 x 5 digits for small number strips.
inline const char* kMini[10][5] = {
  {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
  {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
  {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
  {"###", "#.#", "###", "..#", "###"},
};
// clang-format on

inline const Glyph* glyph(char ch) {
  // Lowercase maps to uppercase. Any character not in the table falls back to the last entry, the
  // space, so it draws nothing but still takes up its width.
  ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const auto& g : kFont)
    if (g.ch == ch) return &g;
  return &kFont[sizeof(kFont) / sizeof(kFont[0]) - 1];
}

struct Font {
  int scale = 1;
  bool bold = false;
  // Five glyph columns plus one gap. Bold adds a column because each dot is drawn twice, the
  // second copy shifted one column right.
  int advance() const { return (6 + (bold ? 1 : 0)) * scale; }
};

// Drops the gap after the last glyph. "AB" at scale 1 is 2 * 6 - 1 = 11 pixels, and in bold 2 * 7
// - 1 = 13.
inline int text_width(const std::string& s, Font f = {}) { return s.empty() ? 0 : int(s.size()) * f.advance() - f.scale; }

enum Align { kLeft, kCentre, kRight };

// Draws text with its top at y; x is the left edge, the centre or the right edge.
inline void text(Canvas& c, int x, int y, const std::string& s, RGBA col, Font f = {}, Align al = kLeft) {
  int w = text_width(s, f);
  // Integer halving, so an odd width leaves the extra pixel on the right of the centre.
  if (al == kCentre) x -= w / 2;
  if (al == kRight) x -= w;
  for (char ch : s) {
    const Glyph* g = glyph(ch);
    for (int r = 0; r < 7; ++r)
      for (int q = 0; q < 5; ++q) {
        if (g->rows[r][q] != '#') continue;
        // b = 1 repeats each dot one scaled column to the right, which thickens bold strokes.
        for (int b = 0; b <= (f.bold ? 1 : 0); ++b)
          for (int sy = 0; sy < f.scale; ++sy)
            for (int sx = 0; sx < f.scale; ++sx) c.blend(x + (q + b) * f.scale + sx, y + r * f.scale + sy, col);
      }
    x += f.advance();
  }
}
// Text with a one-pixel dark shadow below, for lettering on the panel.
inline void label(Canvas& c, int x, int y, const std::string& s, RGBA col = kInk, Font f = {}, Align al = kLeft) {
  // The shadow goes first, one pixel lower at 55% black, so the coloured pass covers all of it
  // except the lower edge.
  text(c, x, y + 1, s, hex(0x000000, 0.55f), f, al);
  text(c, x, y, s, col, f, al);
}
inline void mini_number(Canvas& c, int cx, int y, int n, RGBA col) {
  std::string s = std::to_string(n);
  // Mini digits are three wide with a one-pixel gap, so n digits take 4n - 1 pixels. For 42, w = 7
  // and the string starts at cx - 3.
  int w = int(s.size()) * 4 - 1, x = cx - w / 2;
  for (char ch : s) {
    // kMini holds only digits, so the minus sign of a negative number is drawn as a three-pixel
    // bar on the middle row.
    if (ch == '-') {
      fill(c, x, y + 2, x + 3, y + 3, col);
    } else {
      for (int r = 0; r < 5; ++r)
        for (int q = 0; q < 3; ++q)
          if (kMini[ch - '0'][r][q] == '#') c.blend(x + q, y + r, col);
    }
    x += 4;
  }
}
// Wraps words into lines of at most `chars` characters.
inline std::vector<std::string> wrap(const std::string& s, size_t chars) {
  std::vector<std::string> lines;
  std::string cur, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    // A word starts a new line only when the current line is not empty, so a word longer than
    // chars sits alone on a line without being cut. Repeated spaces collapse because empty words
    // are skipped, and an empty string gives no lines.
    if (!cur.empty() && cur.size() + 1 + word.size() > chars) {
      lines.push_back(cur);
      cur.clear();
    }
    cur += (cur.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char ch : s) {
    if (ch == ' ') flush_word();
    else word += ch;
  }
  flush_word();
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// ---------- reusable parts ----------

// A recessed section of the panel.
inline void inset(Canvas& c, float x0, float y0, float x1, float y1) {
  // Three layers in order: a dark rim one pixel outside, a lighter shape shifted one pixel down,
  // then the gradient body, which leaves that lighter shape showing only as a lip along the
  // bottom.
  rrect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1, 7, hex(0x08090B, 0.9f));
  rrect(c, x0, y0 + 1, x1, y1 + 1, 6, hex(0x30343A, 0.8f));
  rrect_v(c, x0, y0, x1, y1, 6, hex(0x15171A), hex(0x1C1F23));
}
// A raised button; `lit` adds the accent glow.
inline void button(Canvas& c, float x0, float y0, float x1, float y1, const std::string& s, bool lit, RGBA accent = kAmber,
            Font f = {1, true}) {
  // A shadow one pixel down, then a near-black border, then the body inset by one pixel. When lit,
  // the body uses a warm gradient tinted a quarter toward the accent.
  rrect(c, x0, y0 + 1, x1, y1 + 1, 5, hex(0x000000, 0.5f));
  rrect(c, x0, y0, x1, y1, 5, hex(0x0A0B0D));
  if (lit)
    rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, mix(hex(0x3A3326), accent, 0.25f), hex(0x2A2419));
  else
    rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, hex(0x3A3E45), hex(0x25282D));
  // A one-pixel highlight on the second row, kept 4 pixels in from each side.
  fill(c, int(x0 + 4), int(y0 + 1), int(x1 - 4), int(y0 + 2), lit ? alpha(accent, 0.5f) : hex(0xFFFFFF, 0.12f));
  if (lit) rstroke(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, 1.2f, alpha(accent, 0.8f));
  int th = 7 * f.scale;
  // th is the scaled glyph height. Subtracting half of it centres the text vertically, and the +
  // 0.5 rounds to the nearest row.
  text(c, int((x0 + x1) / 2), int((y0 + y1) / 2 - th / 2.0f + 0.5f), s, lit ? accent : kInk, f, kCentre);
}
// A small LED, lit or dark.
inline void led(Canvas& c, float cx, float cy, float r, bool lit, RGBA col) {
  // The glow reaches 3.2 times the LED radius and is drawn first, so the body sits on top of it.
  if (lit) glow(c, cx, cy, r * 3.2f, alpha(col, 0.55f));
  disc(c, cx, cy, r + 1, hex(0x050506));
  // A lit LED blends its colour halfway toward white for the highlight. A dark one uses the colour
  // scaled to 28% and 14%.
  disc_lit(c, cx, cy, r, lit ? mix(col, hex(0xFFFFFF), 0.55f) : scale(col, 0.28f), lit ? col : scale(col, 0.14f));
}
// Knob body with a pointer at angle `a` (radians, 0 = up, clockwise).
inline void knob(Canvas& c, float cx, float cy, float r, float a, RGBA pointer = kInk) {
  // The shadow sits slightly below and to the right, matching the top-left light used by disc_lit.
  disc(c, cx + 0.6f, cy + 1.4f, r + 0.5f, hex(0x000000, 0.55f));
  disc_lit(c, cx, cy, r, hex(0x4A4F57), hex(0x16181B));
  disc_lit(c, cx, cy, r * 0.78f, hex(0x2E3238), hex(0x3C4148));
  ring(c, cx, cy, r - 0.5f, 1.0f, hex(0x000000, 0.5f));
  // With y pointing down, the pointer direction is (sin a, -cos a), so a = pi / 2 points right.
  // The pointer runs from 30% to 86% of the radius and is at least 1.6 pixels wide.
  float s = std::sin(a), co = -std::cos(a);
  line(c, cx + s * r * 0.3f, cy + co * r * 0.3f, cx + s * r * 0.86f, cy + co * r * 0.86f, std::max(1.6f, r * 0.13f),
       pointer);
}
// Knob scale ticks on the background.
inline void knob_ticks(Canvas& c, float cx, float cy, float r0, float r1, int n, float a0, float a1, RGBA col) {
  for (int i = 0; i < n; ++i) {
    // Ticks are spread evenly from a0 to a1, both ends included. With n = 1 the max keeps the
    // divisor at 1 and the single tick lands at a0.
    float a = a0 + (a1 - a0) * i / std::max(1, n - 1);
    float s = std::sin(a), co = -std::cos(a);
    line(c, cx + s * r0, cy + co * r0, cx + s * r1, cy + co * r1, 1.0f, col);
  }
}
// A fader groove.
inline void groove(Canvas& c, float x0, float y0, float x1, float y1) {
  // The lighter shape one pixel lower shows as a lip under the black groove drawn over it.
  rrect(c, x0, y0, x1, y1 + 1, 3, hex(0x3A3F46, 0.6f));
  rrect(c, x0, y0, x1, y1, 3, hex(0x050607));
}
// Fader cap, horizontal grip lines when `horiz_lines`.
inline void cap(Canvas& c, float x0, float y0, float x1, float y1, bool lit, bool horiz_lines) {
  rrect(c, x0, y0 + 1, x1, y1 + 1, 3, hex(0x000000, 0.6f));
  rrect(c, x0, y0, x1, y1, 3, hex(0x0B0C0E));
  rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2, lit ? hex(0x6B5A36) : hex(0x5B6069), lit ? hex(0x3B3122) : hex(0x2B2E33));
  // The grip is amber when lit and pale grey otherwise.
  RGBA g = lit ? alpha(kAmber, 0.95f) : hex(0xD8DCE2, 0.8f);
  if (horiz_lines) {
    float cy = (y0 + y1) / 2;
    // One grip line across the middle, 3 pixels in from each side. The else branch draws it
    // vertically instead.
    fill(c, int(x0 + 3), int(cy), int(x1 - 3), int(cy) + 1, g);
  } else {
    float cx = (x0 + x1) / 2;
    fill(c, int(cx), int(y0 + 3), int(cx) + 1, int(y1 - 3), g);
  }
}

}  // namespace bitmaps::paint
