#pragma once
// The instrument's fader: a handle on a track that sets one parameter. Beyond the kit's fader
// it can show the value as a number on the handle, keep the handle inside a value window and
// hand clicks outside it to a partner fader on the same track, draw the window's two bars,
// switch the global or the velocity preset to custom on release and show a lit handle.
//
// Threads: everything runs on the editor thread except SetLight (the render, through the
// engine interface) and SetValueWindow (parameter changes under the plug-in lock, which may
// run on the host's audio thread), which write atomics, and the kit's SetValueFromPlug and
// SetDirty, which post from any other thread.
#include <atomic>

#include "IFaderControl.h"
#include "control_faces.h"

class vandril;

class IvandrilFaderControl : public IFaderControl, public value_window_face {
 public:
  IvandrilFaderControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len, int paramIdx, const IBitmap& handle,
                       const IBitmap& litHandle, const IBitmap& number, const IBitmap& windowA,
                       const IBitmap& windowB, EDirection direction, bool numberOption, bool windowDisplay,
                       int windowX, int windowY, double windowLow, double windowHigh,
                       IvandrilFaderControl* partner, int frameOffset, int barBOffset, bool customPresetOnRelease,
                       bool velocityPresetOnRelease, int wideningLeft, int wideningRight);

  // ---- editor thread ----
  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // A press that lost its release after it moved the fader (or its partner) ends as the release
  // would; otherwise it changes nothing.
  void OnPressCancelled(bool keepChanges) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) override {}
  bool Draw(IGraphics* pGraphics) override;
  // Takes the pointer's value when it lies inside the value window; ignores it otherwise.
  void SnapToMouse(int x, int y) override;

  // Normalised value of a pointer position.
  virtual double ValueAtPoint(int x, int y);
  // Back to the parameter's default.
  virtual void ResetToDefault();

  bool DraggingItself() const { return mDraggingItself; }
  IvandrilFaderControl* Partner() const { return mFaderPartner; }

  // ---- any thread ----
  // Low equal to high means no window.
  void SetValueWindow(double lower, double upper) override;
  double WindowLower() const override { return WindowLow(); }
  double WindowUpper() const override { return WindowHigh(); }
  double WindowLow() const { return mWindowLow.load(std::memory_order_relaxed); }
  double WindowHigh() const { return mWindowHigh.load(std::memory_order_relaxed); }
  // The render's velocity light for this slider; shown at the next redraw, none is asked for.
  void SetLight(bool on) {
    if (mLight.load(std::memory_order_relaxed) != on) mLight.store(on, std::memory_order_relaxed);
  }
  bool Light() const { return mLight.load(std::memory_order_relaxed); }

 protected:
  // The bound parameter's value, plain and normalised (0 without a parameter).
  double ParamValue() const;
  double ParamNormalized() const;
  // Plain value of a normalised one by the bound parameter's range, taken to the nearest integer.
  int RoundedPlain(double normalized) const;
  bool HasWindow() const { return WindowLow() != WindowHigh(); }
  // The handle's rectangle at the parameter's value, widened.
  IRECT DrawnHandleRECT() const;

  vandril* mEngine;
  IBitmap mLitHandle, mNumber, mWindowA, mWindowB;
  int mWindowBOffset, mFrameOffset;
  bool mNumberOption, mWindowDisplay;
  int mWindowX, mWindowY;
  bool mCustomPresetOnRelease, mVelocityPresetOnRelease;
  int mWideningLeft, mWideningRight;
  IvandrilFaderControl* mFaderPartner;
  bool mDraggingItself = false;

 private:
  std::atomic<double> mWindowLow, mWindowHigh;
  std::atomic<bool> mLight{false};
};
