// The consent notice.
#include "IvandrilEULAControl.h"

#include "IGraphics.h"
#include "VandrilEULANotifications.h"
#include "consent_markers.h"

IvandrilEULAControl::IvandrilEULAControl(IPlugBase* pPlug, int x, int y, const IBitmap& full_bitmap,
                                         const IBitmap& basic, const char* folder,
                                         VandrilEULANotifications* notify)
    : IvandrilNoticePanel(pPlug, x, y, full_bitmap),
      basic_bitmap(basic),
      data_folder(folder ? folder : ""),
      notifications(notify) {}

void IvandrilEULAControl::Show() {
  shown = 1;
  SetDirty(true);
}

void IvandrilEULAControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (!shown || x < 80) return;
  if (Within(x, y, 80, 427, 269, 468)) {
    if (notifications) notifications->OnEULAAccepted();
    // A marker that cannot be written leaves the statistics on for this instance only: the
    // writer removes what it could not write whole, so the next start asks again.
    (void)consent_markers::WriteMarker(data_folder.c_str(), full_chosen);
    shown = 0;
    SetDirty(true);
  } else if (Within(x, y, 80, 290, 663, 314)) {
    full_chosen = false;
    SetDirty(true);
  } else if (Within(x, y, 80, 328, 663, 370)) {
    full_chosen = true;
    SetDirty(true);
  }
}

bool IvandrilEULAControl::Draw(IGraphics* pGraphics) {
  if (!shown) return true;
  if (full_chosen) return IBitmapControl::Draw(pGraphics);
  return pGraphics->DrawBitmap(&basic_bitmap, &mRECT, 1, &mBlend);
}
