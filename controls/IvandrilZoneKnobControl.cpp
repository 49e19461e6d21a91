// Clicks and drags over a knob's marks.
#include "IvandrilZoneKnobControl.h"

IvandrilZoneKnobControl::IvandrilZoneKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx,
                                                 const IBitmap& bitmap, double gearing, std::span<const zone> zones,
                                                 area dragArea, bool zonesOnAltRelease)
    : IvandrilKnobControl(pPlug, engine, x, y, paramIdx, bitmap, 0, gearing),
      mZones(zones),
      mArea(dragArea),
      mZonesOnAltRelease(zonesOnAltRelease) {}

void IvandrilZoneKnobControl::SetFromZone(int x, int y) {
  // There is no break, so every zone is tested and the last one containing the point wins. Example
  // with the mute knob's zones: y 125 lies in 104 < y <= 125 (value 0.0) but not in 125 < y.
  for (const zone& z : mZones)
    if (z.xLo < x && x <= z.xHi && z.yLo < y && y <= z.yHi) mValue = z.value;
  // When no zone contains the point mValue is unchanged, yet it is still marked dirty and pushed.
  SetDirty(true);
}

void IvandrilZoneKnobControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  const bool alt = pMod && pMod->A;
  // Only a release that did not drag over the marks jumps to a zone, and with Alt held only when
  // mZonesOnAltRelease is set.
  if (!mDragging && (mZonesOnAltRelease || !alt)) SetFromZone(x, y);
  IvandrilKnobControl::OnMouseUp(x, y, pMod);
}

void IvandrilZoneKnobControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {
  if (mArea.L <= x && x <= mArea.R && mArea.T <= y && y <= mArea.B) {
    mDragging = true;
    // mDragging keeps the coming release from jumping to a zone again; the zone is looked up at
    // the position plus the move.
    SetFromZone(x + dX, y + dY);
  } else {
    IvandrilKnobControl::OnMouseDrag(x, y, dX, dY, pMod);
  }
}
