// libpng reports errors by longjmp to the setjmp in the decoding frame; no object with a
// destructor lives between the two, so nothing leaks or is skipped.
#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace png_io {
namespace {

// Cursor over the caller's PNG bytes; pos never exceeds size, since each read advances it only by
// what remains.
struct memory_reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// libpng's read callback; the check is written as n > size - pos so it cannot overflow, and
// png_error ends in on_error's longjmp, so a short file fails the decode instead of reading past
// the buffer.
void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<memory_reader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// Jumps back to the setjmp in decode_into or encode_rows, which then return false; warnings are
// ignored.
void on_error(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void on_warning(png_structp, png_const_charp) {}

// Decodes into rows (0xAARRGGBB after conversion); false on any libpng error.
bool decode_into(png_structp png, png_infop info, memory_reader* reader, std::vector<uint32_t>* pixels,
                 std::vector<png_bytep>* rows, int* width, int* height) {
  // Returns false when a later libpng error longjmps here; the vectors live in the caller's frame,
  // so nothing in this frame needs unwinding.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, read_from_memory);
  // libpng itself rejects a header wider or taller than kMaxSide while reading info.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // The pixel count is checked separately: 8192 by 8192 passes the side limit but is 67108864
  // pixels, over kMaxPixels, so it is refused.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels) return false;
  const int colour = png_get_color_type(png, info);
  // The transforms turn every colour type and depth into 8-bit R, G, B, A bytes: 16 bits stripped,
  // palette and grey expanded to RGB, tRNS made an alpha channel, and a 0xFF alpha filled in after
  // the colour where there is none.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run all interlace passes over the whole image.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After the transforms each row must be exactly four bytes per pixel, or the rows below would
  // not fit in pixels.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) return false;
  pixels->assign(size_t(w) * h, 0);
  rows->resize(h);
  // Each row pointer aims into pixels, so libpng decodes straight into the buffer the caller
  // keeps.
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(pixels->data() + size_t(y) * w);
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}
}  // namespace

bool Decode(const uint8_t* data, size_t size, rgba_image& out) {
  // At least the 8-byte PNG signature is needed before libpng is started.
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  memory_reader reader{data, size, 0};
  // Owned here, outside the frame that libpng's errors jump back to.
  std::vector<uint32_t> pixels;
  std::vector<png_bytep> rows;
  int w = 0, h = 0;
  // out is written only after success, so a failed decode leaves it as it was.
  const bool ok = decode_into(png, info, &reader, &pixels, &rows, &w, &h);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  // Bytes R, G, B, A in memory become 0xAARRGGBB.
  for (uint32_t& p : pixels) {
    uint8_t b[4];
    std::memcpy(b, &p, 4);
    // For example bytes 0x10, 0x20, 0x30, 0x40 in memory become 0x40102030.
    p = (uint32_t(b[3]) << 24) | (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
  }
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return true;
}

bool DecodeFile(const std::string& path, rgba_image& out) {
  // Opened at the end so tellg gives the file size.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  // A file larger than the largest image could hold uncompressed is refused unread.
  if (size <= 0 || uint64_t(size) > kMaxPixels * 4 + (1u << 20)) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  f.seekg(0);
  if (!f.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  return Decode(bytes.data(), bytes.size(), out);
}

namespace {
bool encode_rows(png_structp png, png_infop info, FILE* file, png_bytepp rows, int w, int h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}
}  // namespace

bool EncodeFile(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
  // The reverse of Decode's packing: 0x40102030 is written as bytes 0x10, 0x20, 0x30, 0x40.
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    const uint32_t p = pixels[i];
    bytes[i * 4] = uint8_t(p >> 16);
    bytes[i * 4 + 1] = uint8_t(p >> 8);
    bytes[i * 4 + 2] = uint8_t(p);
    bytes[i * 4 + 3] = uint8_t(p >> 24);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = bytes.data() + size_t(y) * size_t(width) * 4;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Short-circuits, so encode_rows runs only when both libpng structs were created.
  const bool ok = png && info && encode_rows(png, info, file, rows.data(), width, height);
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  // A failing fclose also makes the result false, since buffered bytes may not have reached the
  // file.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}
}  // namespace png_io
