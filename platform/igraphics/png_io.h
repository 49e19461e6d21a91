#pragma once
// PNG decoding and encoding through libpng. Decoding refuses corrupt, truncated and oversized
// files and then leaves the output untouched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "IGraphicsStructs.h"

namespace png_io {
// Largest accepted width or height, and largest pixel count.
constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

bool Decode(const uint8_t* data, size_t size, rgba_image& out);
bool DecodeFile(const std::string& path, rgba_image& out);
// 8-bit RGBA from 0xAARRGGBB pixels.
bool EncodeFile(const std::string& path, const uint32_t* pixels, int width, int height);
}  // namespace png_io
