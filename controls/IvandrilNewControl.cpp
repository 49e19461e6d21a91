// The announcement.
#include "IvandrilNewControl.h"

#include <cstdio>

IvandrilNewControl::IvandrilNewControl(IPlugBase* pPlug, int x, int y, const IBitmap& picture)
    : IvandrilNoticePanel(pPlug, x, y, picture) {}

void IvandrilNewControl::Show(const char* url) {
  // A null link becomes empty; a longer link keeps only its first kLinkSize - 1 characters.
  std::snprintf(link, sizeof link, "%s", url ? url : "");
  shown = 1;
  SetDirty(true);
}

void IvandrilNewControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (!shown) return;
  // The close area hides the panel. The link area opens the link and leaves the panel shown.
  if (Within(x, y, 1019, 427, 1168, 468)) {
    shown = 0;
    SetDirty(true);
  } else if (Within(x, y, 81, 427, 267, 468)) {
    OpenWebLink(link);
    SetDirty(true);
  }
}
