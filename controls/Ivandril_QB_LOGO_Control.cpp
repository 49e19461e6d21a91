// The logo link.
#include "Ivandril_QB_LOGO_Control.h"

#include "IGraphics.h"
#include "vandril_sites.h"

const IRECT Ivandril_QB_LOGO_Control::kLinkArea(2, 528, 118, 550);

Ivandril_QB_LOGO_Control::Ivandril_QB_LOGO_Control(IPlugBase* pPlug, int, int, int, int, const IBitmap& bitmap)
    : IvandrilLinkButtonControl(pPlug, 2, 528, bitmap, kLinkArea) {}

// Opens only when the system reports a connection, with no box either way.
void Ivandril_QB_LOGO_Control::Act() {
  if (IGraphics* gui = GetGUI()) gui->OpenURL(vandril_sites::kDistributorSite, nullptr, nullptr, nullptr, false);
}
