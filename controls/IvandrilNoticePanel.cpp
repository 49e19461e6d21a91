// Link opening shared by the notice panels.
#include "IvandrilNoticePanel.h"

#include "IGraphics.h"
#include "http_client.h"

bool IvandrilNoticePanel::OpenWebLink(const char* link) {
  // The links come from the versions page: never a local file or another scheme.
  if (!is_web_link(link)) return false;
  IGraphics* gui = GetGUI();
  return gui && gui->OpenURL(link, nullptr, nullptr, nullptr, false);
}
