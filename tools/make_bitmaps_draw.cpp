// Drawing code and the table of every editor bitmap. All pictures are drawn
// here from primitives and a small built-in font; places follow the editor
// layout so that controls drawn over the background line up with it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "make_bitmaps.h"

namespace bitmaps {
namespace {

constexpr float kPi = 3.14159265358979f;

RGBA hex(uint32_t v, float a = 1.0f) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
RGBA mix(RGBA a, RGBA b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
RGBA alpha(RGBA c, float a) { return {c.r, c.g, c.b, c.a * a}; }
RGBA scale(RGBA c, float f) { return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a}; }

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
void shape(Canvas& c, float x0, float y0, float x1, float y1, Sdf sdf, Col col) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1), iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  int ix1 = std::min(c.width(), static_cast<int>(std::ceil(x1)) + 1);
  int iy1 = std::min(c.height(), static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float cov = std::clamp(0.5f - sdf(px, py), 0.0f, 1.0f);
      if (cov > 0) c.blend(x, y, col(px, py), cov);
    }
}

float sd_rbox(float px, float py, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
  float qx = std::fabs(px - cx) - ((x1 - x0) / 2 - r), qy = std::fabs(py - cy) - ((y1 - y0) / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float sd_segment(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0f, 1.0f) : 0.0f;
  float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

void fill(Canvas& c, int x0, int y0, int x1, int y1, RGBA col) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) c.blend(x, y, col);
}
void vgrad(Canvas& c, int x0, int y0, int x1, int y1, RGBA top, RGBA bottom) {
  for (int y = y0; y < y1; ++y) {
    RGBA col = mix(top, bottom, y1 - y0 > 1 ? float(y - y0) / (y1 - y0 - 1) : 0.0f);
    for (int x = x0; x < x1; ++x) c.blend(x, y, col);
  }
}
void rrect(Canvas& c, float x0, float y0, float x1, float y1, float r, RGBA col) {
  shape(c, x0, y0, x1, y1, [=](float x, float y) { return sd_rbox(x, y, x0, y0, x1, y1, r); },
        [=](float, float) { return col; });
}
void rrect_v(Canvas& c, float x0, float y0, float x1, float y1, float r, RGBA top, RGBA bottom) {
  shape(c, x0, y0, x1, y1, [=](float x, float y) { return sd_rbox(x, y, x0, y0, x1, y1, r); },
        [=](float, float y) { return mix(top, bottom, (y - y0) / std::max(1.0f, y1 - y0)); });
}
void rstroke(Canvas& c, float x0, float y0, float x1, float y1, float r, float w, RGBA col) {
  shape(c, x0, y0, x1, y1,
        [=](float x, float y) { return std::fabs(sd_rbox(x, y, x0, y0, x1, y1, r) + w / 2) - w / 2; },
        [=](float, float) { return col; });
}
void disc(Canvas& c, float cx, float cy, float r, RGBA col) {
  shape(c, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
        [=](float, float) { return col; });
}
// Disc lit from the top left.
void disc_lit(Canvas& c, float cx, float cy, float r, RGBA light, RGBA dark) {
  shape(c, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
        [=](float x, float y) {
          float t = ((x - cx) * 0.45f + (y - cy) * 0.9f) / (2 * r) + 0.5f;
          return mix(light, dark, t);
        });
}
void ring(Canvas& c, float cx, float cy, float r, float w, RGBA col) {
  shape(c, cx - r - w, cy - r - w, cx + r + w, cy + r + w,
        [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - w / 2; },
        [=](float, float) { return col; });
}
void line(Canvas& c, float ax, float ay, float bx, float by, float w, RGBA col) {
  shape(c, std::min(ax, bx) - w, std::min(ay, by) - w, std::max(ax, bx) + w, std::max(ay, by) + w,
        [=](float x, float y) { return sd_segment(x, y, ax, ay, bx, by) - w / 2; }, [=](float, float) { return col; });
}
// Convex polygon, vertices clockwise on screen.
void polygon(Canvas& c, const std::vector<std::array<float, 2>>& v, RGBA col) {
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
            d = std::max(d, ((x - a[0]) * ey - (y - a[1]) * ex) / l);
          }
          return d;
        },
        [=](float, float) { return col; });
}
// Soft radial glow, for lamps.
void glow(Canvas& c, float cx, float cy, float r, RGBA col) {
  for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
    for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
      if (d < 1) c.blend(x, y, col, (1 - d) * (1 - d));
    }
}

// ---------- a 5 x 7 font of our own ----------

struct Glyph {
  char ch;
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
const char* kMini[10][5] = {
  {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
  {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
  {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
  {"###", "#.#", "###", "..#", "###"},
};
// clang-format on

const Glyph* glyph(char ch) {
  ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const auto& g : kFont)
    if (g.ch == ch) return &g;
  return &kFont[sizeof(kFont) / sizeof(kFont[0]) - 1];
}

struct Font {
  int scale = 1;
  bool bold = false;
  int advance() const { return (6 + (bold ? 1 : 0)) * scale; }
};

int text_width(const std::string& s, Font f = {}) { return s.empty() ? 0 : int(s.size()) * f.advance() - f.scale; }

enum Align { kLeft, kCentre, kRight };

// Draws text with its top at y; x is the left edge, the centre or the right edge.
void text(Canvas& c, int x, int y, const std::string& s, RGBA col, Font f = {}, Align al = kLeft) {
  int w = text_width(s, f);
  if (al == kCentre) x -= w / 2;
  if (al == kRight) x -= w;
  for (char ch : s) {
    const Glyph* g = glyph(ch);
    for (int r = 0; r < 7; ++r)
      for (int q = 0; q < 5; ++q) {
        if (g->rows[r][q] != '#') continue;
        for (int b = 0; b <= (f.bold ? 1 : 0); ++b)
          for (int sy = 0; sy < f.scale; ++sy)
            for (int sx = 0; sx < f.scale; ++sx) c.blend(x + (q + b) * f.scale + sx, y + r * f.scale + sy, col);
      }
    x += f.advance();
  }
}
// Text with a one-pixel dark shadow below, for lettering on the panel.
void label(Canvas& c, int x, int y, const std::string& s, RGBA col = kInk, Font f = {}, Align al = kLeft) {
  text(c, x, y + 1, s, hex(0x000000, 0.55f), f, al);
  text(c, x, y, s, col, f, al);
}
void mini_number(Canvas& c, int cx, int y, int n, RGBA col) {
  std::string s = std::to_string(n);
  int w = int(s.size()) * 4 - 1, x = cx - w / 2;
  for (char ch : s) {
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
std::vector<std::string> wrap(const std::string& s, size_t chars) {
  std::vector<std::string> lines;
  std::string cur, word;
  auto flush_word = [&] {
    if (word.empty()) return;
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
void inset(Canvas& c, float x0, float y0, float x1, float y1) {
  rrect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1, 7, hex(0x08090B, 0.9f));
  rrect(c, x0, y0 + 1, x1, y1 + 1, 6, hex(0x30343A, 0.8f));
  rrect_v(c, x0, y0, x1, y1, 6, hex(0x15171A), hex(0x1C1F23));
}
// A raised button; `lit` adds the accent glow.
void button(Canvas& c, float x0, float y0, float x1, float y1, const std::string& s, bool lit, RGBA accent = kAmber,
            Font f = {1, true}) {
  rrect(c, x0, y0 + 1, x1, y1 + 1, 5, hex(0x000000, 0.5f));
  rrect(c, x0, y0, x1, y1, 5, hex(0x0A0B0D));
  if (lit)
    rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, mix(hex(0x3A3326), accent, 0.25f), hex(0x2A2419));
  else
    rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, hex(0x3A3E45), hex(0x25282D));
  fill(c, int(x0 + 4), int(y0 + 1), int(x1 - 4), int(y0 + 2), lit ? alpha(accent, 0.5f) : hex(0xFFFFFF, 0.12f));
  if (lit) rstroke(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 4, 1.2f, alpha(accent, 0.8f));
  int th = 7 * f.scale;
  text(c, int((x0 + x1) / 2), int((y0 + y1) / 2 - th / 2.0f + 0.5f), s, lit ? accent : kInk, f, kCentre);
}
// A small LED, lit or dark.
void led(Canvas& c, float cx, float cy, float r, bool lit, RGBA col) {
  if (lit) glow(c, cx, cy, r * 3.2f, alpha(col, 0.55f));
  disc(c, cx, cy, r + 1, hex(0x050506));
  disc_lit(c, cx, cy, r, lit ? mix(col, hex(0xFFFFFF), 0.55f) : scale(col, 0.28f), lit ? col : scale(col, 0.14f));
}
// Knob body with a pointer at angle `a` (radians, 0 = up, clockwise).
void knob(Canvas& c, float cx, float cy, float r, float a, RGBA pointer = kInk) {
  disc(c, cx + 0.6f, cy + 1.4f, r + 0.5f, hex(0x000000, 0.55f));
  disc_lit(c, cx, cy, r, hex(0x4A4F57), hex(0x16181B));
  disc_lit(c, cx, cy, r * 0.78f, hex(0x2E3238), hex(0x3C4148));
  ring(c, cx, cy, r - 0.5f, 1.0f, hex(0x000000, 0.5f));
  float s = std::sin(a), co = -std::cos(a);
  line(c, cx + s * r * 0.3f, cy + co * r * 0.3f, cx + s * r * 0.86f, cy + co * r * 0.86f, std::max(1.6f, r * 0.13f),
       pointer);
}
// Knob scale ticks on the background.
void knob_ticks(Canvas& c, float cx, float cy, float r0, float r1, int n, float a0, float a1, RGBA col) {
  for (int i = 0; i < n; ++i) {
    float a = a0 + (a1 - a0) * i / std::max(1, n - 1);
    float s = std::sin(a), co = -std::cos(a);
    line(c, cx + s * r0, cy + co * r0, cx + s * r1, cy + co * r1, 1.0f, col);
  }
}
// A fader groove.
void groove(Canvas& c, float x0, float y0, float x1, float y1) {
  rrect(c, x0, y0, x1, y1 + 1, 3, hex(0x3A3F46, 0.6f));
  rrect(c, x0, y0, x1, y1, 3, hex(0x050607));
}
// Fader cap, horizontal grip lines when `horiz_lines`.
void cap(Canvas& c, float x0, float y0, float x1, float y1, bool lit, bool horiz_lines) {
  rrect(c, x0, y0 + 1, x1, y1 + 1, 3, hex(0x000000, 0.6f));
  rrect(c, x0, y0, x1, y1, 3, hex(0x0B0C0E));
  rrect_v(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2, lit ? hex(0x6B5A36) : hex(0x5B6069), lit ? hex(0x3B3122) : hex(0x2B2E33));
  RGBA g = lit ? alpha(kAmber, 0.95f) : hex(0xD8DCE2, 0.8f);
  if (horiz_lines) {
    float cy = (y0 + y1) / 2;
    fill(c, int(x0 + 3), int(cy), int(x1 - 3), int(cy) + 1, g);
  } else {
    float cx = (x0 + x1) / 2;
    fill(c, int(cx), int(y0 + 3), int(cx) + 1, int(y1 - 3), g);
  }
}

// ---------- the editor layout ----------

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
float dot_cx(int f) { return kFretX[f] + 10.0f; }
float dot_cy(int s, int f) { return kFretY[s][f] + 9.5f; }
// String centre line at editor x, through the dot centres.
// Straight lines from the open-string dot to the last-fret dot stay within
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
    groove(c, kEqX[i] + 10, 170, kEqX[i] + 15, 292);
    mini_number(c, kEqX[i] + 13, 300, i, kInkDim);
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

// ---------- control bitmaps ----------

void draw_knob(Canvas& c, int k, int n) {
  float a = (-135.0f + 270.0f * k / (n - 1)) * kPi / 180.0f;
  knob(c, 16, 16, 13.5f, a, hex(0xF2F4F7));
}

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
  cap(c, 0, 0, c.width(), c.height(), false, true);
  rrect(c, 3, 2, c.width() - 3, c.height() - 2, 2, hex(0x101114));
  text(c, c.width() / 2, 3, std::to_string(k), kInk, {}, kCentre);
}
void draw_handle(Canvas& c, int, int) { cap(c, 0, 0, c.width(), c.height(), false, true); }
void draw_handle_v(Canvas& c, int, int) { cap(c, 0, 0, c.width(), c.height(), false, false); }
void draw_neck_handle(Canvas& c, int k, int) {
  // A pearl marker with the position number.
  rrect(c, 0, 1, 17, 32, 4, hex(0x000000, 0.6f));
  rrect_v(c, 0, 0, 17, 31, 4, hex(0xE9E2D0), hex(0xB8AE97));
  rstroke(c, 0, 0, 17, 31, 4, 1, hex(0x3A3328));
  fill(c, 3, 15, 14, 16, hex(0x6B5E48, 0.7f));
  mini_number(c, 9, 5, k, hex(0x2A241B));
  mini_number(c, 9, 21, k, hex(0x2A241B));
}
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
  std::string s = (v > 0 ? "+" : "") + std::to_string(v);
  text(c, 15, 11, s, v == 0 ? kInk : kAmber, {}, kCentre);
}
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
void draw_meter_off(Canvas& c, int, int) {
  fill(c, 0, 0, 9, 97, hex(0x08090A));
  for (int y = 0; y < 97; y += 3) {
    float t = 1.0f - y / 97.0f;
    RGBA col = t > 0.85f ? kRed : t > 0.65f ? kYellow : hex(0x4CD964);
    fill(c, 0, y, 9, y + 2, scale(col, 0.16f));
  }
}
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
  fill(c, 1, 0, c.width() - 1, c.height(), hex(0x101215));
}
void draw_hz(Canvas& c, int k, int) {
  const char* rate[11] = {"44.1", "48", "88.2", "96", "11.025", "22.05", "32", "64", "176.4", "192", "?"};
  rrect(c, 0, 0, 70, 50, 4, hex(0x0A0B0D));
  rrect_v(c, 2, 2, 68, 48, 3, hex(0x121A12), hex(0x0C120C));
  bool known = k < 10;
  RGBA col = known ? kGreen : kRed;
  Font f = std::strlen(rate[k]) <= 4 ? Font{2, false} : Font{1, true};
  int th = 7 * f.scale;
  glow(c, 35, 18, 30, alpha(col, 0.10f));
  text(c, 35, 17 - th / 2, rate[k], col, f, kCentre);
  text(c, 35, 34, known ? "KHZ" : "RATE", scale(col, 0.75f), {}, kCentre);
}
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
  glow(c, (x0 + x1) / 2, (y0 + y1) / 2, 30, alpha(kRed, 0.35f));
  rrect(c, x0, y0, x1, y1, 10, hex(0x060607));
  rrect_v(c, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 9, hex(0xFF7A55), hex(0xB02A18));
  glow(c, (x0 + x1) / 2, (y0 + y1) / 2 - 6, 14, hex(0xFFE0C0, 0.5f));
  text(c, int((x0 + x1) / 2), 32, "MUTE", hex(0xFFF4E8), {}, kCentre);
}
void draw_reverse_pedal(Canvas& c, int, int) {
  // Lit frame and tab; the middle stays clear so the mute lamp shows through.
  rstroke(c, 0, 0, 60, 90, 6, 2.0f, kAmber);
  glow(c, 30, 9, 24, alpha(kAmber, 0.25f));
  text(c, 30, 5, "REV", kAmber, {1, true}, kCentre);
  disc(c, 30, 45.5f, 1.5f, kAmber);
}
void draw_audition(Canvas& c, int, int) {
  button(c, 0, 0, 116, 48, "", true, kGreen);
  float cx = 21, cy = 24;
  glow(c, cx, cy, 14, alpha(kGreen, 0.35f));
  polygon(c, {{cx - 5, cy - 7}, {cx + 7, cy}, {cx - 5, cy + 7}}, kGreen);
  text(c, 35, 14, "PLAY", kGreen, {1, true});
  text(c, 35, 25, "DEMO", scale(kGreen, 0.8f), {1, true});
}
void draw_animations(Canvas& c, int, int) { button(c, 0, 0, 179, 36, "PERFORMANCE MODE", true); }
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
void draw_logo_on(Canvas& c, int, int) {
  rrect(c, 0, 0, 121, 20, 3, hex(0x2A2D33));
  rrect(c, 2, 2, 18, 18, 3, kAmber);
  text(c, 4, 7, "QB", hex(0x14161A));
  text(c, 23, 7, "QORVANE BAZAARS", kAmber);
}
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
const std::vector<std::string> kVelocityNames = {"FLAT",      "SOFT RAMP", "LINEAR",     "NATURAL",
                                                 "HALF RANGE", "WHISPER",  "EXPRESSIVE", "CUSTOM"};
const std::vector<std::string> kNeckNames = {"LOW POSITIONS", "STANDARD", "MID NECK", "HIGH POSITIONS"};
const std::vector<std::string> kPolyNames = {"1 VOICE", "2 VOICES", "3 VOICES", "6 VOICES",
                                             "10 VOICES", "20 VOICES", "30 VOICES", "64 VOICES"};
const std::vector<std::string> kBenderNames = {"STEPS", "SMOOTH"};
const std::vector<std::string> kPickingNames = {"AUTO", "DOWN", "UP", "ALTERNATE"};

void arrow_down(Canvas& c, float cx, float cy, RGBA col) {
  for (int i = 0; i < 4; ++i) fill(c, int(cx) - 3 + i, int(cy) - 2 + i, int(cx) + 4 - i, int(cy) - 1 + i, col);
}
// Closed selector showing one entry.
void draw_select(Canvas& c, const std::string& s, bool big) {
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
  int w = c.width(), h = c.height(), top = first - 3;
  rrect(c, 0, top, w, h, 5, hex(0x050506, 0.96f));
  rrect_v(c, 1, top + 1, w - 1, h - 1, 4, hex(0x22252A), hex(0x1A1C20));
  for (size_t r = 0; r < rows.size(); ++r) {
    int y = first + int(r) * rh;
    if (r > 0) fill(c, 6, y, w - 6, y + 1, hex(0xFFFFFF, 0.05f));
    text(c, tx, y + (rh - 7) / 2, rows[r], kInk, {1, big});
  }
}
// Highlighted row, drawn over the list where the row lies.
void draw_move(Canvas& c, const std::string& s, int rh, int tx, bool big) {
  int w = c.width();
  rrect_v(c, 0, 0, w, rh, 3, mix(kAmber, hex(0xFFFFFF), 0.15f), scale(kAmber, 0.8f));
  text(c, tx, (rh - 7) / 2, s, hex(0x1A1408), {1, big});
  fill(c, 0, rh, w, c.height(), hex(0x000000, 0.0f));
}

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
  int x, y;
  const char* name;
};
const CCField kCCFields[16] = {
    {278, 71, "POLYPHONY"},      {278, 107, "VOLUME"},           {278, 143, "GAIN"},
    {278, 179, "VELOCITY PRESET"}, {278, 215, "NOTE ATTACK"},    {278, 251, "NOTE DETUNE"},
    {278, 287, "FINE TUNE"},     {278, 323, "PITCH INTERVAL"},   {278, 359, "REVERSED SUSTAIN"},
    {278, 395, "MIN HARMONIC MIX"}, {278, 431, "MAX HARMONIC MIX"}, {607, 71, "BEND LAST NOTES"},
    {607, 107, "MOD LAST NOTES"}, {607, 143, "PITCH BEHAVIOUR"}, {607, 179, "PICKING"},
    {607, 215, "DAMPING"}};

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
    int L = f.x, T = f.y;
    label(c, L + 36, T + 11, f.name, kInk, {}, kRight);
    rrect(c, L + 40, T + 2, L + 94, T + 28, 3, hex(0x08090A));
    rrect(c, L + 41, T + 3, L + 93, T + 27, 2, hex(0x101411));
    cc_plus_minus(c, L, T, false);
    button(c, L + 115, T + 1, L + 180, T + 29, "LEARN", false);
  }
  std::vector<std::string> help = wrap(
      "CHOOSE A CONTROLLER NUMBER WITH + AND -, OR PRESS LEARN AND MOVE A KNOB OR SLIDER ON YOUR MIDI "
      "CONTROLLER. NUMBERS SHOWN IN RED ARE TAKEN BY ANOTHER CONTROL AND ARE CLEARED ON CLOSING. "
      "CONTROLLER 64 IS ALWAYS THE SUSTAIN PEDAL.",
      44);
  int y = 90;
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
  c.set(90, 15, alpha(kGreen, 1.0f));
}

// ---------- help overlay ----------

struct HelpSpot {
  int l, t, r, b, dx, dy;
  const char* name;
  const char* title;
  const char* body;
};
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
constexpr int kHelpW = 300, kHelpH = 120;
constexpr int kOverlayX = 47, kOverlayY = 9;

void draw_help_buttons(Canvas& c, int, int) {
  rrect(c, 0, 0, c.width(), c.height(), 12, hex(0x05070A, 0.55f));
  rstroke(c, 0, 0, c.width(), c.height(), 12, 1, alpha(kAmber, 0.35f));
  for (const auto& h : kHelp) {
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
  for (auto& l : wrap(h.body, 44)) {
    text(c, 18, y, l, kInk);
    y += 13;
  }
}

// ---------- full-editor panels ----------

void veil_box(Canvas& c, int x0, int y0, int x1, int y1, const std::string& title) {
  fill(c, 0, 0, c.width(), c.height(), hex(0x05070A, 0.78f));
  rrect(c, x0 - 2, y0 - 1, x1 + 2, y1 + 4, 12, hex(0x000000, 0.6f));
  rrect_v(c, x0, y0, x1, y1, 10, hex(0x2C3036), hex(0x18191D));
  rstroke(c, x0, y0, x1, y1, 10, 1, hex(0x4A4F57));
  label(c, x0 + 30, y0 + 24, title, kInk, {2, false});
  fill(c, x0 + 30, y0 + 48, x1 - 30, y0 + 49, hex(0xFFFFFF, 0.08f));
}
void paragraph(Canvas& c, int x, int y, const std::string& s, size_t chars, RGBA col = kInk) {
  for (auto& l : wrap(s, chars)) {
    text(c, x, y, l, col);
    y += 14;
  }
}
void link(Canvas& c, int x0, int y0, int x1, int y1, const std::string& s) {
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
  rrect(c, 372, 326, 886, 362, 4, hex(0x08090A));
  button(c, 895, 322, 991, 365, "CANCEL", false);
  // Busy marks left of the status line.
  for (int i = 0; i < 5; ++i) disc(c, 250 + i * 22, 344, 4, alpha(kAmber, 0.3f + 0.15f * i));
}
void draw_downloading_err(Canvas& c, int, int) {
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
    float x = 140 + 970 * (1 - std::pow(0.94f, f * 1.6f)) / (1 - std::pow(0.94f, 22.4f));
    line(c, x, 224, x, 346, 2, hex(0xA9AEB5, 0.5f));
  }
  for (int f : {3, 5, 7, 9}) {
    float x = 140 + 970 * (1 - std::pow(0.94f, (f - 0.5f) * 1.6f)) / (1 - std::pow(0.94f, 22.4f));
    disc(c, x, 285, 6, alpha(kAmber, 0.8f));
  }
  button(c, 81, 427, 268, 469, "MORE INFO", true);
  button(c, 1019, 427, 1169, 469, "CLOSE", false);
}
void draw_telemetry(Canvas& c, bool full) {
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
  auto option = [&](int y0, int y1, bool on, const std::string& title, const std::string& sub) {
    rrect(c, 80, y0, 664, y1 + 1, 5, on ? hex(0x2A2419) : hex(0x1A1C20));
    if (on) rstroke(c, 80, y0, 664, y1 + 1, 5, 1, alpha(kAmber, 0.7f));
    float cy = (y0 + y1) / 2.0f + 0.5f;
    ring(c, 96, cy, 6, 1.5f, on ? kAmber : kInkDim);
    if (on) disc(c, 96, cy, 3.5f, kAmber);
    int ty = sub.empty() ? int(cy) - 3 : y0 + 8;
    text(c, 112, ty, title, on ? kInk : kInkDim, {1, true});
    if (!sub.empty()) text(c, 112, ty + 14, sub, kInkDim);
  };
  option(290, 314, !full, "BASIC STATISTICS", "");
  option(328, 370, full, "FULL STATISTICS", "ALSO WHICH CONTROLS AND PRESETS YOU USE");
  button(c, 80, 427, 270, 469, "ACCEPT", true);
}
void draw_telemetry_full(Canvas& c, int, int) { draw_telemetry(c, true); }
void draw_telemetry_basic(Canvas& c, int, int) { draw_telemetry(c, false); }

// ---------- white and black keys ----------

// Held white key; the black keys next to it are drawn at rest so they stay visible.
void draw_wk(Canvas& c, int k, int) {
  // Frames: 0 C/F, 1 D, 2 E/B, 3 G, 4 A, 5 first playable (E), 6 last playable (D), 7 out of range.
  struct Shape {
    int left_black, right_black;  // black-key widths over the left and right edges
  };
  const Shape shapes[7] = {{0, 7}, {5, 4}, {8, 0}, {5, 5}, {7, 4}, {8, 0}, {5, 4}};
  if (k == 7) {
    vgrad(c, 0, 0, kWhiteW, kWhiteH, hex(0x9A6A5E), hex(0x6A463E));
    fill(c, 0, 0, 1, kWhiteH, hex(0x000000, 0.5f));
    return;
  }
  fill(c, 0, 0, kWhiteW, kWhiteH, hex(0x0A0A0B));
  vgrad(c, 1, 0, kWhiteW - 1, kWhiteH - 2, hex(0xF7DCA4), hex(0xE2B466));
  vgrad(c, 1, 0, kWhiteW - 1, 6, hex(0x000000, 0.25f), hex(0x000000, 0.0f));
  const Shape& s = shapes[k];
  if (s.left_black) vgrad(c, 0, 0, s.left_black, kBlackH, hex(0x2A2B2E), hex(0x0C0C0D));
  if (s.right_black) vgrad(c, kWhiteW - s.right_black, 0, kWhiteW, kBlackH, hex(0x2A2B2E), hex(0x0C0C0D));
  if (k == 5 || k == 6) disc(c, kWhiteW / 2.0f, kWhiteH - 12.0f, 2.6f, hex(0x4E7F16));
}
void draw_bk(Canvas& c, int, int) {
  vgrad(c, 0, 0, kBlackW, kBlackH, hex(0x6B5530), hex(0x2C2314));
  vgrad(c, 2, kBlackH - 9, kBlackW - 2, kBlackH - 2, hex(0x9A7A40), hex(0x5A4524));
  fill(c, 2, 0, 3, kBlackH - 10, hex(0xFFFFFF, 0.12f));
}

#define HELP(i) draw_help<i>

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

const std::vector<BitmapInfo>& table() { return kTable; }

const BitmapInfo* find(const std::string& name) {
  for (const auto& b : kTable)
    if (name == b.name) return &b;
  return nullptr;
}

}  // namespace bitmaps
