#pragma once
// Text through FreeType. "Arial" (and any other name) is served by Liberation Sans, regular or
// bold, from the Debian font path. Faces are loaded once per process.
#include "IGraphicsStructs.h"

class rgba_surface;

namespace text_renderer {
// Draws str in the style: left alignment starts at rect's left, right alignment ends at its
// right, centre is centred; the top of the text is at rect's top. Not clipped to rect, only to
// clip. False when no font could be loaded.
bool Draw(rgba_surface& surface, const IText& style, const char* str, const IRECT& rect, const IRECT& clip);
// Advance width of str in pixels (0 without a font).
int MeasureWidth(const IText& style, const char* str);
}  // namespace text_renderer
