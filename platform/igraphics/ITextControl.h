#pragma once
// The kit's text control: a style and a string drawn at its rectangle.
#include <string>

#include "IControl.h"

class ITextControl : public IControl {
 public:
  ITextControl(IPlugBase* pPlug, IRECT pR, const IText& text, const char* str = "");
  // Stores a new string only when it differs, then marks the control for redraw.
  void SetTextFromPlug(const char* str);
  const char* GetText() const { return mStr.c_str(); }
  bool Draw(IGraphics* pGraphics) override;

 protected:
  IText mText;
  std::string mStr;
};
