// The text style record's constructor (the font name is copied into a fixed buffer).
#include <cstring>

#include "IGraphicsStructs.h"

IText::IText(int size, const IColor* color, const char* font, EStyle style, EAlign align, int orientation,
             EQuality quality, const IColor* teBG, const IColor* teFG)
    : mSize(size), mStyle(style), mAlign(align), mOrientation(orientation), mQuality(quality) {
  if (color) mColor = *color;
  if (font) {
    std::strncpy(mFont, font, kFontNameLen - 1);
    mFont[kFontNameLen - 1] = 0;
  }
  if (teBG) mTextEntryBGColor = *teBG;
  if (teFG) mTextEntryFGColor = *teFG;
}
