/*
 * Builds in-memory test bitmaps in which each frame is one solid colour, stacked top to bottom by
 * default or side by side when asked. A one-frame solid shortcut and the colour constants used by
 * the tests sit beside them.
 */
#pragma once
// Bitmaps for the tests: frames of one colour each, stacked vertically or side by side.
#include <memory>
#include <vector>

#include "IGraphicsStructs.h"

// Each pixel's frame is its row divided by the frame height, or its column divided by the frame
// width when horizontal. For stacked 10 x 10 frames, row 15 gives frame index 1, the second
// colour. An empty colour list gives an image with no pixels.
inline IBitmap frames_bitmap(int frameW, int frameH, const std::vector<IColor>& colours, bool horizontal = false) {
  auto image = std::make_shared<rgba_image>();
  const int n = static_cast<int>(colours.size());
  image->width = horizontal ? frameW * n : frameW;
  image->height = horizontal ? frameH : frameH * n;
  image->pixels.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const int frame = horizontal ? x / frameW : y / frameH;
      // Pixels are stored row by row as ARGB values.
      image->pixels[static_cast<size_t>(y * image->width + x)] = colours[static_cast<size_t>(frame)].ToARGB();
    }
  const int w = image->width, h = image->height;
  // The whole image size goes in with the frame count and layout, and the tests expect FrameWidth
  // and FrameHeight to come back as one frame's size.
  return IBitmap(std::move(image), w, h, n, horizontal);
}

inline IBitmap solid_bitmap(int w, int h, IColor c) { return frames_bitmap(w, h, {c}); }

// Colours are given alpha first, then red, green and blue.
const IColor kRed(255, 255, 0, 0), kGreen(255, 0, 255, 0), kBlue(255, 0, 0, 255), kWhite(255, 255, 255, 255);
const IColor kBlack(255, 0, 0, 0);
