#pragma once
// A knob whose marks can be clicked: a release without drag, and a drag over the marks' area,
// jump to the position of the mark under the pointer. The derived knobs give the marks.
#include <span>

#include "IvandrilKnobControl.h"

class IvandrilZoneKnobControl : public IvandrilKnobControl {
 public:
  // Pointer in lo < coordinate <= hi on both axes gives the value.
  struct zone {
    double value;
    int xLo, xHi, yLo, yHi;
  };
  // Drag area, edges included.
  struct area {
    int L, T, R, B;
  };

  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  // A double click must not undo the mark just clicked.
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}

  // Later zones override earlier ones where they overlap; the value is handed to the plug-in
  // even when no zone was hit.
  void SetFromZone(int x, int y);

 protected:
  IvandrilZoneKnobControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& bitmap,
                          double gearing, std::span<const zone> zones, area dragArea, bool zonesOnAltRelease);

 private:
  std::span<const zone> mZones;
  area mArea;
  bool mZonesOnAltRelease;
};
