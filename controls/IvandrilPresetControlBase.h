#pragma once
// The preset drop-downs (global, velocity, neck): a chosen row sets the preset parameter and
// is handed to the engine, also when it is the entry already shown.
#include "IvandrilDropDownControl.h"
#include "control_faces.h"

class IvandrilPresetControlBase : public IvandrilDropDownControl, public preset_selector_face {
 public:
  // Rows from y 70, 30 high, over the list's width moved 5 right.
  static constexpr list_geometry kGeometry{70, 30, 70, 495, 5};

  IvandrilPresetControlBase(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                            const IBitmap& drop, const IBitmap& move, int initial, int dropOffset, int entries);

  // ---- editor thread ----
  // Closed: opens on a press on the face, unless Alt is held or CanOpen refuses. Open: picks
  // the row under the press, or closes without a choice.
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  virtual void OnEntryChosen(int row) = 0;
  virtual bool CanOpen() { return true; }
  // While CanOpen refuses, nothing happens and an open list stays open.
  void Commit() override;

  // ---- plug-in side (parameter changes under the plug-in lock, engine preset setters) ----
  // Shows entry n and hands its value to the plug-in; the current entry and entries outside
  // the list are ignored. Any thread: elsewhere than on the editor's, the plug-in takes the
  // value at once and the face shows it at the editor's next turn.
  void SetIndex(int n) override;
};
