#pragma once
// The update notice: the current and the offered version over the update picture, a button
// that opens the downloads page and one that closes the notice.
#include "IvandrilNoticePanel.h"

class IvandrilTextControl;

class IvandrilUpdateControl : public IvandrilNoticePanel {
 public:
  static constexpr int kVersionTextSize = 100;
  static constexpr int kLinkSize = 2000;

  IvandrilUpdateControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap, const IText& style);

  // The two text displays (attached after this panel): both are hidden and emptied here.
  void SetTextControls(IvandrilTextControl* current_text, IvandrilTextControl* new_text);
  // Texts longer than their fields are cut.
  void Show(const char* current_version, const char* new_version, const char* link);
  using IvandrilNoticePanel::Hide;
  void Hide();
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;

  const char* CurrentVersion() const { return current_version; }
  const char* NewVersion() const { return new_version; }
  const char* Link() const { return link; }

  // Where the two texts are drawn.
  static const IRECT kCurrentTextRect;
  static const IRECT kNewTextRect;

 private:
  char current_version[kVersionTextSize] = {};
  char new_version[kVersionTextSize] = {};
  char link[kLinkSize] = {};
  IText text_style;
  IRECT current_rect, new_rect;
  IvandrilTextControl* current_text = nullptr;
  IvandrilTextControl* new_text = nullptr;
};
