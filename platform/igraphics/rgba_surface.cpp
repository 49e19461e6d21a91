// Pixel arithmetic of the editor surface.
#include "rgba_surface.h"

namespace {
// Source over destination with source weight w (0..1 times the source alpha).
uint32_t blend(uint32_t dst, uint32_t src, float w) {
  // a is the source alpha scaled by the weight; at zero the destination is returned unchanged.
  const float a = static_cast<float>(src >> 24) / 255.0f * w;
  if (a <= 0.0f) return dst;
  auto mix = [&](int shift) {
    const float s = static_cast<float>((src >> shift) & 0xFF), d = static_cast<float>((dst >> shift) & 0xFF);
    // Each channel moves from destination toward source by a, rounded: over opaque black, src
    // 0x80FFFFFF at weight 1 gives a near 0.502 and channel 128.
    return static_cast<uint32_t>(d + (s - d) * a + 0.5f) << shift;
  };
  const float da = static_cast<float>(dst >> 24) / 255.0f;
  // Output alpha is a + da(1 - a), so an opaque destination stays opaque.
  const uint32_t outA = static_cast<uint32_t>((a + da * (1.0f - a)) * 255.0f + 0.5f);
  return (outA << 24) | mix(16) | mix(8) | mix(0);
}
}  // namespace

// Negative sizes become 0, and every pixel starts as opaque black.
rgba_surface::rgba_surface(int width, int height)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)),
      mPixels(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0xFF000000u) {}

uint32_t rgba_surface::Pixel(int x, int y) const {
  // Outside the surface the answer is 0.
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
  return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void rgba_surface::Blit(const rgba_image& image, const IRECT& dst, int srcX, int srcY, const IRECT& clip,
                        const IChannelBlend& blendRec) {
  if (dst.W() <= 0 || dst.H() <= 0 || srcX < 0 || srcY < 0) return;
  // The rectangle's size, then what the image still has from the source point.
  IRECT area(dst.L, dst.T, dst.L + std::min(dst.W(), image.width - srcX), dst.T + std::min(dst.H(), image.height - srcY));
  if (area.W() <= 0 || area.H() <= 0) return;
  area = area.Intersect(clip).Intersect(Bounds());
  if (area.W() <= 0 || area.H() <= 0) return;
  const bool copy = blendRec.mMethod == IChannelBlend::kBlendClobber;
  const float w = std::clamp(blendRec.mWeight, 0.0f, 1.0f);
  for (int y = area.T; y < area.B; ++y) {
    // The source offsets follow area's shift from dst, so clipping the left or top edge skips the
    // matching image pixels.
    const uint32_t* src = &image.pixels[static_cast<size_t>(srcY + y - dst.T) * static_cast<size_t>(image.width) +
                                        static_cast<size_t>(srcX + area.L - dst.L)];
    uint32_t* out = &mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(area.L)];
    // Clobber copies the source words as they are, ignoring weight and alpha; every other method
    // blends.
    for (int x = 0; x < area.W(); ++x) out[x] = copy ? src[x] : blend(out[x], src[x], w);
  }
}

void rgba_surface::Fill(const IRECT& r, const IColor& c, const IRECT& clip) {
  const IRECT area = r.Intersect(clip).Intersect(Bounds());
  const uint32_t p = c.ToARGB();
  for (int y = area.T; y < area.B; ++y)
    for (int x = area.L; x < area.R; ++x) {
      uint32_t& d = mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
      // Full weight, so only the colour's own alpha sets the mix.
      d = blend(d, p, 1.0f);
    }
}

void rgba_surface::BlendPixel(int x, int y, const IColor& c, int coverage, const IRECT& clip) {
  // The clip is normalized first, so a clip given with swapped edges still works.
  if (!clip.Normalized().Contains(x, y) || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  uint32_t& d = mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
  // Coverage is clamped to 0..255 and used as the blend weight.
  d = blend(d, c.ToARGB(), static_cast<float>(std::clamp(coverage, 0, 255)) / 255.0f);
}
