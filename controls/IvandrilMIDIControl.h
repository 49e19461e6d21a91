#pragma once
// The MIDI CC page: a full-editor page that opens from a button on the main editor, shows the
// controller fields, lets one field at a time learn the next controller, marks numbers another
// parameter holds, and on closing enters the fields into the plug-in's controller map.
//
// Threads: mouse, keys and drawing on the editor thread; IsPageOpen, HasArmedField and
// ApplyLearnedCC on the thread that delivers MIDI. Changes run under the plug-in lock; the open
// flag and the armed field are atomic so the engine reads them without it.
#include <array>
#include <atomic>

#include "IBitmapControl.h"
#include "midi_learn_page.h"

class IvandrilMIDI_CC_Control;

class IvandrilMIDIControl : public IBitmapControl, public midi_learn_page {
 public:
  static constexpr int kMaxFields = 100;
  // The highest controller the page assigns: the controller map takes no higher one.
  static constexpr int kHighestController = 119;

  // mode is the engine's format kind; in the VST3 build (1) opening and closing tell the host
  // that its controller mapping changed. x and y are ignored: the page covers the editor.
  IvandrilMIDIControl(IPlugBase* pPlug, int mode, int x, int y, const IBitmap& page);

  // Stores the field in the first free slot; its index, or -1 when all are taken.
  int AddCCControl(IvandrilMIDI_CC_Control* field);
  int NFields() const;
  IvandrilMIDI_CC_Control* Field(int idx) const;
  IvandrilMIDI_CC_Control* ArmedField() const { return mArmed.load(std::memory_order_relaxed); }

  // ---- editor thread ----
  void Open();
  void Close();
  // Entries 0..127 of the controller map that name a parameter are cleared (the VST3 build's
  // host entries stay), then every field returns to its factory number.
  void ResetAll();
  void OnMouseDown(int x, int y, IMouseMod* pMod) override {}
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  bool OnKeyDown(int x, int y, int key) override;
  bool Draw(IGraphics* pGraphics) override;
  bool IsHit(int x, int y) override;

  // ---- fields, under the plug-in lock ----
  // field (or none) becomes the one armed field; any other armed field goes back to shown.
  void Arm(IvandrilMIDI_CC_Control* field);
  // A field whose number another parameter holds in the map is marked; a free number is taken
  // for the field's target.
  void MarkConflicts();

  // ---- midi_learn_page ----
  bool IsPageOpen() override { return mOpen.load(std::memory_order_acquire); }
  bool HasArmedField() override { return mArmed.load(std::memory_order_acquire) != nullptr; }
  void ApplyLearnedCC(int controller, bool force) override;
  void PressEscape() override { OnKeyDown(0, 0, 27); }

 private:
  // The field's target goes to controller alone: no other controller keeps driving it.
  void Claim(IvandrilMIDI_CC_Control* field, int controller);
  bool IsParameter(int entry) const;

  int mMode;
  std::atomic<bool> mOpen{false};
  std::array<IvandrilMIDI_CC_Control*, kMaxFields> mFields{};
  std::atomic<IvandrilMIDI_CC_Control*> mArmed{nullptr};
};
