/*
 * Canvas keeps float RGBA pixels in row-major order and composites onto them with source-over
 * blending, ignoring writes outside its bounds. render draws every frame of a BitmapInfo into its
 * own Canvas and quantises each to 8-bit RGBA, stacking the frames vertically in one buffer. It
 * then stamps a 12-bit tag, chosen by centre_tag, into each frame's centre pixel. write_png saves
 * such a buffer through libpng.
 */
#include "make_bitmaps.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bitmaps {

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}

void Canvas::blend(int x, int y, RGBA c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  // Colours are not premultiplied. With a = 0.5 over an opaque pixel, da = 0.5 and oa = 1, so the
  // result is an even mix. Returning early on zero alpha keeps the division by oa away from zero.
  float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
  if (a <= 0) return;
  RGBA& d = px_[static_cast<size_t>(y) * w_ + x];
  float da = d.a * (1 - a);
  float oa = a + da;
  d.r = (c.r * a + d.r * da) / oa;
  d.g = (c.g * a + d.g * da) / oa;
  d.b = (c.b * a + d.b * da) / oa;
  d.a = oa;
}

void Canvas::set(int x, int y, RGBA c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<size_t>(y) * w_ + x] = c;
}

RGBA Canvas::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  return px_[static_cast<size_t>(y) * w_ + x];
}

// Composites src with its top-left corner at (x, y); any part that falls off this canvas is
// dropped by blend.
void Canvas::draw(const Canvas& src, int x, int y) {
  for (int j = 0; j < src.height(); ++j)
    for (int i = 0; i < src.width(); ++i) blend(x + i, y + j, src.get(i, j));
}

uint16_t name_tag(const std::string& name) {
  // FNV-1a; the salt is chosen so that no two one-frame bitmaps share a tag.
  uint32_t h = 2166136261u ^ 0x5Au;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  // Folds the 32-bit hash into 11 bits (0 to 0x7FF), which leaves bit 0x800 free to mark the frame
  // tags made by centre_tag.
  return static_cast<uint16_t>((h ^ (h >> 11) ^ (h >> 22)) & 0x7FF);
}

uint16_t centre_tag(const BitmapInfo& info, int frame) {
  // Multi-frame bitmaps tag each frame with its index plus 0x800, so their tags never equal a name
  // tag.
  if (info.frames > 1) return static_cast<uint16_t>(0x800 | frame);
  return name_tag(info.name);
}

static uint8_t to8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::vector<uint8_t> render(const BitmapInfo& info) {
  // Frames are stacked top to bottom and each is height / frames rows tall.
  const int fh = info.height / info.frames;
  std::vector<uint8_t> out(static_cast<size_t>(info.width) * info.height * 4);
  for (int k = 0; k < info.frames; ++k) {
    Canvas c(info.width, fh);
    info.draw(c, k, info.frames);
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < info.width; ++x) {
        RGBA p = c.get(x, y);
        uint8_t* o = &out[(static_cast<size_t>(k * fh + y) * info.width + x) * 4];
        o[0] = to8(p.r);
        o[1] = to8(p.g);
        o[2] = to8(p.b);
        o[3] = to8(p.a);
        if (o[3] == 0) o[0] = o[1] = o[2] = 0;  // keeps compression good
      }
    // Stamp the tag into the low nibbles of the centre pixel.
    const uint16_t t = centre_tag(info, k);
    // Centre of frame k: column width / 2, row k * fh + fh / 2.
    uint8_t* o = &out[(static_cast<size_t>(k * fh + fh / 2) * info.width + info.width / 2) * 4];
    // A see-through centre becomes opaque: settle it on the panel colour so it does not stand out.
    const float a = o[3] / 255.0f;
    const uint8_t panel[3] = {0x1B, 0x1D, 0x21};
    // Composites the pixel over the panel colour by its own alpha, so forcing alpha to 255 below
    // keeps the colour it showed over the panel.
    for (int i = 0; i < 3; ++i) o[i] = static_cast<uint8_t>(std::lround(o[i] * a + panel[i] * (1 - a)));
    // Each channel keeps its high nibble, and its low nibble carries four tag bits: red holds bits
    // 8 to 11, green 4 to 7, blue 0 to 3. Tag 0x803 gives low nibbles 8, 0 and 3.
    o[0] = static_cast<uint8_t>((o[0] & 0xF0) | ((t >> 8) & 15));
    o[1] = static_cast<uint8_t>((o[1] & 0xF0) | ((t >> 4) & 15));
    o[2] = static_cast<uint8_t>((o[2] & 0xF0) | (t & 15));
    o[3] = 255;
  }
  return out;
}

bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pinfo = png ? png_create_info_struct(png) : nullptr;
  // On an error libpng long-jumps back here, so this branch also frees the structures and closes
  // the file.
  if (!png || !pinfo || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &pinfo);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, pinfo, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, pinfo);
  // Each row is w * 4 bytes. The cast is only there because png_write_row takes a non-const
  // pointer.
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * w * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &pinfo);
  // fclose is checked because buffered data is flushed there, and a failed flush means the file is
  // incomplete.
  return std::fclose(f) == 0;
}

}  // namespace bitmaps
