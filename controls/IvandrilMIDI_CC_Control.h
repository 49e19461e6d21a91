#pragma once
// One field of the MIDI CC page: the controller number that drives one instrument parameter,
// held in a controller-number parameter, with +1 and -1 buttons and a learn button. While armed
// it waits for the next controller the engine receives.
//
// Threads: mouse handling and drawing on the editor thread; ApplyLearnedCC on the thread that
// delivers MIDI (audio or MIDI input). Every change runs under the plug-in lock; state, number
// and conflict mark are atomic so that drawing reads them without it, and a change only raises
// an atomic flag that the editor's poll turns into a redraw.
#include <atomic>

#include "IBitmapControl.h"

class IGraphics;
class IvandrilMIDIControl;

class IvandrilMIDI_CC_Control : public IBitmapControl {
 public:
  enum state { kHidden = 0, kShown = 1, kArmed = 2 };

  // Attaches itself to editor when one is given; the caller then registers it with the page.
  IvandrilMIDI_CC_Control(IPlugBase* pPlug, int x, int y, int ccParamIdx, int targetParamIdx, const IBitmap& armed,
                          const IText& normal, const IText& conflict, IGraphics* editor, double defaultCC,
                          IvandrilMIDIControl* page);

  // The field's text styles: green numbers, red ones for a number another parameter holds.
  static IText NormalStyle();
  static IText ConflictStyle();

  // A controller arrived for the armed field, or the page forces a number (force).
  void ApplyLearnedCC(int number, bool force);
  // Reset all: back to the factory number.
  void ResetToDefaultCC();
  // The number shown follows the controller-number parameter.
  void UpdateText();

  // ---- for the page (under the plug-in lock) ----
  int State() const { return mState.load(std::memory_order_relaxed); }
  void SetState(state s);
  // Back from armed to shown, telling the plug-in the number again.
  void Disarm();
  int Number() const { return mNumber.load(std::memory_order_relaxed); }
  int Target() const { return mTarget; }
  bool IsConflicting() const { return mConflict.load(std::memory_order_relaxed); }
  // Redraws when the mark changes.
  void SetConflict(bool conflict);
  // Where the number is drawn: the draw rectangle 88 pixels to the left, its top 8 lower.
  IRECT TextRect() const { return IRECT(mRECT.L - 88, mRECT.T + 8, mRECT.R - 88, mRECT.B); }

  // ---- editor ----
  // A change made on any thread shows at the editor's next poll, which alone touches the kit's
  // value and dirty flags.
  bool IsDirty() override;
  void OnMouseDown(int x, int y, IMouseMod* pMod) override {}
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;
  bool IsHit(int x, int y) override;

 private:
  // Sets the parameter to number (within what the page assigns), lets the plug-in assign the
  // controller and marks the page's conflicts.
  void ChangeNumber(int number);
  // Asks the editor to redraw the field and show the parameter's value.
  void Redraw() { mChanged.store(true, std::memory_order_release); }

  IText mNormal, mConflictStyle;
  int mTarget;
  double mDefaultCC;
  IvandrilMIDIControl* mPage;
  std::atomic<int> mState{kHidden};
  std::atomic<int> mNumber{0};
  std::atomic<bool> mConflict{false};
  std::atomic<bool> mChanged{false};
};
