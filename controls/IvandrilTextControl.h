#pragma once
// A text display (the version text, the update panel's texts): the kit's text control that
// never takes a click.
#include "ITextControl.h"

class IvandrilTextControl : public ITextControl {
 public:
  IvandrilTextControl(IPlugBase* pPlug, IRECT rect, const IText& text);
  // Clicks pass through to whatever lies below.
  bool IsHit(int x, int y) override { return false; }
};
