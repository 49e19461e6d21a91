#pragma once
// The consent notice: the licence with the choice of full or basic usage statistics. Accepting
// turns the statistics on for this instance and writes the marker file of the choice, so that
// later instances skip the notice.
#include <string>

#include "IvandrilNoticePanel.h"

class VandrilEULANotifications;

class IvandrilEULAControl : public IvandrilNoticePanel {
 public:
  IvandrilEULAControl(IPlugBase* pPlug, int x, int y, const IBitmap& full_bitmap, const IBitmap& basic_bitmap,
                      const char* data_folder, VandrilEULANotifications* notifications);

  void Show();
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;
  bool IsFullChosen() const { return full_chosen; }

 private:
  IBitmap basic_bitmap;
  bool full_chosen = true;
  std::string data_folder;
  VandrilEULANotifications* notifications;
};
