// The bender behaviour row from the plug-in side.
#include "IvandrilBenderBehaviourControl.h"

void IvandrilBenderBehaviourControl::SetSelection(int n) {
  if (n < 0 || n >= kRows || n == mCurrent) return;
  ShowRow(n, n);
}
