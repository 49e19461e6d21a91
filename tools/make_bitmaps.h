// Our own editor bitmaps: a table of every PNG the editor loads, the drawing
// code behind each, and the centre-pixel tag that lets tests tell frames apart.
//
// Centre tag rule (checked by tests/tools/make_bitmaps_test.cpp):
//   The centre pixel of frame k of a bitmap is the pixel at
//   x = width / 2, y = k * frame_height + frame_height / 2. It is opaque
//   (alpha 255) and its low nibbles carry a 12-bit tag
//   t = (r & 15) << 8 | (g & 15) << 4 | (b & 15):
//   - bitmaps with more than one frame: t = 0x800 | k (k counted from 0);
//   - one-frame bitmaps: t = name_tag(name), 11 bits (bit 11 clear) derived
//     from the name, distinct for every one-frame bitmap of the table.
//   Only the low nibbles change, so the picture looks the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bitmaps {

struct RGBA {
  float r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

// Float RGBA canvas with source-over blending.
class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  void blend(int x, int y, RGBA c, float coverage = 1.0f);
  void set(int x, int y, RGBA c);
  RGBA get(int x, int y) const;
  // Draws `src` with its top-left corner at x, y.
  void draw(const Canvas& src, int x, int y);

 private:
  int w_, h_;
  std::vector<RGBA> px_;
};

using DrawFn = void (*)(Canvas& frame, int k, int frames);

struct BitmapInfo {
  const char* name;  // file name without folder and ".png"
  int width;
  int height;        // whole image, all frames stacked vertically
  int frames;
  DrawFn draw;       // draws frame k into a canvas of width x height/frames
};

const std::vector<BitmapInfo>& table();
const BitmapInfo* find(const std::string& name);

uint16_t name_tag(const std::string& name);
uint16_t centre_tag(const BitmapInfo& info, int frame);
inline uint16_t decode_tag(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>((r & 15) << 8 | (g & 15) << 4 | (b & 15));
}

// Renders every frame, stacks them and stamps the centre tags: 8-bit RGBA rows.
std::vector<uint8_t> render(const BitmapInfo& info);
bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

}  // namespace bitmaps
