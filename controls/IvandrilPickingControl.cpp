// The picking row from the plug-in side.
#include "IvandrilPickingControl.h"

void IvandrilPickingControl::SetSelection(int n) {
  if (n < 0 || n >= kRows || n == mCurrent) return;
  ShowRow(n, n);
}
