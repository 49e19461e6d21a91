#pragma once
// The pitch-bender behaviour drop-down: two rows, the row index is the parameter value. Unlike
// the other setting drop-downs, a choice keeps the global preset.
#include "IvandrilSettingSelectControl.h"
#include "control_faces.h"

class IvandrilBenderBehaviourControl : public IvandrilSettingSelectControl, public selection_face {
 public:
  static constexpr int kRows = 2;

  IvandrilBenderBehaviourControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                                 const IBitmap& drop, const IBitmap& move, int initialRow, int dropOffset)
      : IvandrilSettingSelectControl(pPlug, engine, x, y, paramIdx, select, drop, move, initialRow, dropOffset, kRows,
                                     /*customPresetOnChoice=*/false) {}

  // ---- plug-in side (parameter changes under the plug-in lock) ----
  // Shows row n without handing anything back; -1, the current row and rows off the list are ignored.
  void SetSelection(int n) override;
};
