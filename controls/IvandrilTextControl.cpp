// The text display keeps the kit's setter and drawing.
#include "IvandrilTextControl.h"

IvandrilTextControl::IvandrilTextControl(IPlugBase* pPlug, IRECT rect, const IText& text)
    : ITextControl(pPlug, rect, text) {}
