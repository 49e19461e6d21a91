#pragma once
// The editor's drawing surface: 0xAARRGGBB pixels, copies and alpha blends
// of bitmap parts clipped to a rectangle, filled rectangles and single blended pixels.
#include <cstdint>
#include <vector>

#include "IGraphicsStructs.h"

class rgba_surface {
 public:
  rgba_surface(int width, int height);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  const uint32_t* Pixels() const { return mPixels.data(); }
  uint32_t Pixel(int x, int y) const;
  IRECT Bounds() const { return IRECT(0, 0, mWidth, mHeight); }

  // Copies the image part starting at srcX, srcY into dst, clipped to dst, to clip, to the
  // image and to the surface.
  void Blit(const rgba_image& image, const IRECT& dst, int srcX, int srcY, const IRECT& clip,
            const IChannelBlend& blend);
  void Fill(const IRECT& r, const IColor& c, const IRECT& clip);
  // Blends colour c with an extra coverage 0..255 (glyph edges); ignored outside clip.
  void BlendPixel(int x, int y, const IColor& c, int coverage, const IRECT& clip);

 private:
  int mWidth, mHeight;
  std::vector<uint32_t> mPixels;
};
