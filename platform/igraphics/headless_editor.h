#pragma once
// Drives an editor the way a user and a window would, without a window: mouse, keys, timer
// ticks, painting to PNG, reading pixels, and answering menus, message boxes and value-entry
// boxes.
#include <functional>
#include <string>

#include "IGraphics.h"

class headless_editor {
 public:
  // Opens the editor: a full paint, as a window's first expose does.
  explicit headless_editor(IGraphics* graphics);
  // Closes it: a captured control gets its release.
  ~headless_editor();
  headless_editor(const headless_editor&) = delete;
  headless_editor& operator=(const headless_editor&) = delete;

  void Press(int x, int y, IMouseMod mod = IMouseMod(true));
  void Drag(int x, int y, IMouseMod mod = IMouseMod(true));
  void Release(int x, int y, IMouseMod mod = IMouseMod(true));
  void Click(int x, int y, IMouseMod mod = IMouseMod(true)) { Press(x, y, mod), Release(x, y, mod); }
  // A double click as a window delivers it: press, release, double click, release.
  void DoubleClick(int x, int y, IMouseMod mod = IMouseMod(true));
  void Hover(int x, int y);
  void Wheel(int x, int y, int notches, IMouseMod mod = IMouseMod());
  bool Key(int key);
  // One key per character, as typed into an open value-entry box.
  void Type(const std::string& text);
  // One timer tick; the region redrawn.
  IRECT Tick();
  void PaintAll();
  void Close();

  bool WritePNG(const std::string& path) const;
  IColor Pixel(int x, int y) const;
  int ControlAt(int x, int y) { return mGraphics->GetMouseControlIdx(x, y); }
  // Called while a menu or box is open; it answers through this driver.
  void OnModal(std::function<void(headless_editor&)> answer) { mAnswer = std::move(answer); }
  const modal_overlay* OpenModal() const { return mGraphics->OpenModal(); }
  bool TextEntryOpen() const { return OpenModal() && OpenModal()->IsTextEntry() && !OpenModal()->Answered(); }
  IGraphics* Graphics() const { return mGraphics; }

 private:
  IGraphics* mGraphics;
  int mX = 0, mY = 0;
  bool mOpen = true;
  std::function<void(headless_editor&)> mAnswer;
};
