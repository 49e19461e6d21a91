#pragma once
// The small drop-downs that set one playing parameter (polyphony, bender behaviour, picking):
// Alt does not stop them opening, a chosen row sets the parameter inside the host's edit
// gesture, and choosing the row already shown changes nothing.
#include "IvandrilDropDownControl.h"

class IvandrilSettingSelectControl : public IvandrilDropDownControl {
 public:
  // Rows from y 134, 24 high, over the list's width moved 3 right.
  static constexpr list_geometry kGeometry{134, 24, 134, 495, 3};

  // ---- editor thread ----
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  void OnPressCancelled(bool) override { mDragged = false; }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  void Commit() override;
  // The user's choice: sets the parameter to the row's value and hands it to the plug-in.
  // Returns whether the row changed (a negative or the current row is ignored).
  bool SelectRow(int row);

  bool WasDragged() const { return mDragged; }

 protected:
  IvandrilSettingSelectControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                               const IBitmap& drop, const IBitmap& move, int initial, int dropOffset, int entries,
                               bool customPresetOnChoice);
  // The parameter's plain value for a row.
  virtual double RowValue(int row) const { return row; }
  // From the plug-in side, any thread: shows row, setting the parameter to plain without
  // handing it back.
  void ShowRow(int row, double plain);

 private:
  // A drag is inside the gesture the editor holds for the press; a click through the overlay is not.
  bool mDragged = false;
  bool mCustomPresetOnChoice;
};
