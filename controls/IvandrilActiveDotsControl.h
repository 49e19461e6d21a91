#pragma once
// Active neck dots: marks on the pictured neck where the notes now sounding are played.
#include "IvandrilDotsControl.h"

class IvandrilActiveDotsControl : public IvandrilDotsControl {
 public:
  // x and y are ignored: the control covers the whole editor, sized by the background.
  IvandrilActiveDotsControl(IPlugBase* pPlug, int x, int y, const IBitmap& background, const IBitmap& dot)
      : IvandrilDotsControl(pPlug, background, dot, true) {}
};
