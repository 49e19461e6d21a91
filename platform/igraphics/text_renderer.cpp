// FreeType faces are not safe to share between threads; one lock guards the library.
#include "text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "rgba_surface.h"

namespace text_renderer {
namespace {
constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

struct fonts {
  std::mutex lock;
  FT_Library library = nullptr;
  // Each face stays null when its file failed to load; all users check before use.
  FT_Face regular = nullptr, bold = nullptr;
  fonts() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    if (FT_New_Face(library, kRegular, 0, &regular) != 0) regular = nullptr;
    if (FT_New_Face(library, kBold, 0, &bold) != 0) bold = nullptr;
  }
  ~fonts() {
    if (regular) FT_Done_Face(regular);
    if (bold) FT_Done_Face(bold);
    if (library) FT_Done_FreeType(library);
  }
  FT_Face face(const IText& style, int size) {
    // Bold is used only when asked for and loaded; otherwise regular, which may itself be null.
    FT_Face f = (style.mStyle == IText::kStyleBold && bold) ? bold : regular;
    // Sets the pixel height on the shared face, so every call must hold the lock until it is done
    // with the glyphs.
    if (f) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::clamp(size, 1, 512)));
    return f;
  }
};

fonts& shared() {
  // Built on the first call and kept for the process; C++ guarantees only one construction.
  static fonts f;
  return f;
}

int measure(FT_Face f, const char* str) {
  // Each byte is taken as one character code; advances are summed in 26.6 fixed point and shifted
  // down to whole pixels, and characters that fail to load add nothing.
  long advance = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(str); *c; ++c)
    if (FT_Load_Char(f, *c, FT_LOAD_DEFAULT) == 0) advance += f->glyph->advance.x;
  return static_cast<int>(advance >> 6);
}
}  // namespace

int MeasureWidth(const IText& style, const char* str) {
  if (!str) return 0;
  fonts& s = shared();
  std::lock_guard<std::mutex> g(s.lock);
  FT_Face f = s.face(style, style.mSize);
  return f ? measure(f, str) : 0;
}

bool Draw(rgba_surface& surface, const IText& style, const char* str, const IRECT& rect, const IRECT& clip) {
  if (!str) return false;
  fonts& s = shared();
  std::lock_guard<std::mutex> g(s.lock);
  FT_Face f = s.face(style, style.mSize);
  if (!f) return false;
  const int width = measure(f, str);
  int x = rect.L;
  if (style.mAlign == IText::kAlignFar) x = rect.R - width;
  if (style.mAlign == IText::kAlignCenter) x = rect.L + (rect.W() - width) / 2;
  // The ascender, also 26.6, puts the baseline below rect's top, so the text's top sits at the
  // top.
  const int baseline = rect.T + static_cast<int>(f->size->metrics.ascender >> 6);
  const bool mono = style.mQuality == IText::kQualityNonAntiAliased;
  // The pen stays in 26.6 units so fractional advances add up without rounding drift per glyph.
  long pen = static_cast<long>(x) << 6;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(str); *c; ++c) {
    if (FT_Load_Char(f, *c, FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : 0)) != 0) continue;
    const FT_GlyphSlot gl = f->glyph;
    const FT_Bitmap& b = gl->bitmap;
    // bitmap_left and bitmap_top place the glyph's bitmap relative to the pen and the baseline.
    const int ox = static_cast<int>(pen >> 6) + gl->bitmap_left, oy = baseline - gl->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        int cover = 0;
        // A mono bitmap packs eight pixels per byte, most significant bit first; otherwise each
        // byte is an 8-bit coverage.
        if (b.pixel_mode == FT_PIXEL_MODE_MONO)
          cover = (b.buffer[row * static_cast<unsigned>(b.pitch) + col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
        else
          cover = b.buffer[row * static_cast<unsigned>(b.pitch) + col];
        // Zero coverage is skipped; the rest is clipped by BlendPixel, not by rect.
        if (cover) surface.BlendPixel(ox + int(col), oy + int(row), style.mColor, cover, clip);
      }
    pen += gl->advance.x;
  }
  return true;
}
}  // namespace text_renderer
