#pragma once
// The polyphony drop-down: rows 0..7 stand for 1, 2, 3, 6, 10, 20, 30 and 64 voices. A choice
// switches the global preset to the custom one.
#include "IvandrilSettingSelectControl.h"
#include "control_faces.h"

class IvandrilPolyphonyControl : public IvandrilSettingSelectControl, public polyphony_face {
 public:
  static constexpr int kRows = 8;
  static constexpr int kVoices[kRows] = {1, 2, 3, 6, 10, 20, 30, 64};

  IvandrilPolyphonyControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                           const IBitmap& drop, const IBitmap& move, int initialRow, int dropOffset);

  // The row that shows n voices: the largest row whose count is at most n; -1 outside 1..64.
  static int RowForVoices(int n);

  // ---- plug-in side (parameter changes under the plug-in lock) ----
  // Shows the row of n voices without handing anything back; other n are ignored.
  void SetPolyphony(int n) override;

 protected:
  double RowValue(int row) const override { return kVoices[row]; }
};
