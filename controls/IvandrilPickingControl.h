#pragma once
// The picking behaviour drop-down: four rows (auto, down, up, alternate), the row index is the
// parameter value. A choice switches the global preset to the custom one.
#include "IvandrilSettingSelectControl.h"
#include "control_faces.h"

class IvandrilPickingControl : public IvandrilSettingSelectControl, public selection_face {
 public:
  static constexpr int kRows = 4;

  IvandrilPickingControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                         const IBitmap& drop, const IBitmap& move, int initialRow, int dropOffset)
      : IvandrilSettingSelectControl(pPlug, engine, x, y, paramIdx, select, drop, move, initialRow, dropOffset, kRows,
                                     /*customPresetOnChoice=*/true) {}

  // ---- plug-in side (parameter changes under the plug-in lock) ----
  // Shows row n without handing anything back; -1, the current row and rows off the list are ignored.
  void SetSelection(int n) override;
};
