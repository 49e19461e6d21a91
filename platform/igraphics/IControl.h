#pragma once

// The kit's control base, as far as the engine drives controls: a value and a dirty flag.
class IControl {
 public:
  virtual ~IControl() = default;

  // Shows a value that came from the plug-in (no parameter change follows).
  virtual void SetValueFromPlug(double value) {
    mValue = value;
    SetDirty(false);
  }
  // Marks the control for redraw; the editor's timer draws dirty controls.
  virtual void SetDirty(bool pushParamToPlug = true) { mDirty = true; }
  virtual bool IsDirty() { return mDirty; }
  void ClearDirty() { mDirty = false; }
  double GetValue() const { return mValue; }

 protected:
  double mValue = 0;
  bool mDirty = false;
};

// A lamp with an on flag (the mute lamp).
class ILampControl : public IControl {
 public:
  void SetOn(bool on) {
    mOn = on;
    SetDirty(false);
  }
  bool IsOn() const { return mOn; }

 private:
  bool mOn = false;
};
