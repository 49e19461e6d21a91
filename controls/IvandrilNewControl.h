#pragma once
// The announcement: a picture from the versions page with a link button and a close button.
// Opening the link leaves the announcement shown.
#include "IvandrilNoticePanel.h"

class IvandrilNewControl : public IvandrilNoticePanel {
 public:
  static constexpr int kLinkSize = 2000;

  IvandrilNewControl(IPlugBase* pPlug, int x, int y, const IBitmap& picture);

  // A link longer than the field is cut.
  void Show(const char* link);
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  const char* Link() const { return link; }

 private:
  char link[kLinkSize] = {};
};
