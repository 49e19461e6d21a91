// Voices to rows and back.
#include "IvandrilPolyphonyControl.h"

IvandrilPolyphonyControl::IvandrilPolyphonyControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx,
                                                   const IBitmap& select, const IBitmap& drop, const IBitmap& move,
                                                   int initialRow, int dropOffset)
    : IvandrilSettingSelectControl(pPlug, engine, x, y, paramIdx, select, drop, move, initialRow, dropOffset, kRows,
                                   /*customPresetOnChoice=*/true) {}

int IvandrilPolyphonyControl::RowForVoices(int n) {
  if (n < 1 || n > 64) return -1;
  int row = 0;
  while (row + 1 < kRows && kVoices[row + 1] <= n) ++row;
  return row;
}

void IvandrilPolyphonyControl::SetPolyphony(int n) {
  const int row = RowForVoices(n);
  // A count that maps to the row already shown does nothing, e.g. 4 or 5 voices while 3 is shown.
  if (row < 0 || row == mCurrent) return;
  ShowRow(row, n);
}
