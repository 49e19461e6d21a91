#pragma once
// The kit's control base: rectangles, bound parameter, value and default, dirty and redraw
// flags, hidden and grayed flags, blend record and the partner control, with the kit's default
// behaviour in each virtual slot.
#include "IGraphicsStructs.h"

class IPlugBase;
class IGraphics;

class IControl {
 public:
  IControl(IPlugBase* pPlug, IRECT pR, int paramIdx = -1, IChannelBlend blend = IChannelBlend(),
           IControl* partner = nullptr);
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Virtual slots in the kit's order.
  virtual ~IControl() = default;
  // A right-button press on a control with a parameter opens the value-entry box.
  virtual void OnMouseDown(int x, int y, IMouseMod* pMod);
  virtual void OnMouseUp(int x, int y, IMouseMod* pMod) {}
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {}
  virtual void OnMouseDblClick(int x, int y, IMouseMod* pMod);
  virtual void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) {}
  virtual bool OnKeyDown(int x, int y, int key) { return false; }
  virtual void OnMouseOver(int x, int y, IMouseMod* pMod) {}
  virtual void OnMouseOut() {}
  virtual bool Draw(IGraphics* pGraphics) { return true; }
  virtual void SetValueFromPlug(double value);
  virtual void SetValueFromUserInput(double value);
  // Sets the parameter from the plain value typed (clamped to its range) as a user change;
  // text that is not a number changes nothing.
  virtual void TextFromTextEntry(const char* txt);
  virtual void Hide(bool hide);
  virtual void GrayOut(bool gray);
  virtual bool IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }
  virtual void SetDirty(bool pushParamToPlug = true);
  virtual void SetClean();
  virtual bool IsDirty() { return mDirty; }
  virtual void OnGUIIdle() {}
  virtual void SetAuxParamValueFromPlug(int auxParamIdx, double value) {}

  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue; }
  double GetDefaultValue() const { return mDefaultValue; }
  IRECT* GetRECT() { return &mRECT; }
  IRECT* GetTargetRECT() { return &mTargetRECT; }
  void SetTargetArea(IRECT r) { mTargetRECT = r; }
  bool IsHidden() const { return mHide; }
  bool IsGrayed() const { return mGrayed; }
  bool MouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
  IControl* GetPartner() const { return mPartner; }
  IPlugBase* GetPlug() const { return mPlug; }
  const IChannelBlend& GetBlend() const { return mBlend; }
  void ClearDirty() { mDirty = false; }
  // The editor the control is attached to; null before.
  IGraphics* GetGUI() const { return mGraphics; }

 protected:
  IPlugBase* mPlug;
  IRECT mRECT, mTargetRECT;
  int mParamIdx;
  double mValue = 0.0, mDefaultValue = -1.0;
  double mClampLo = 0.0, mClampHi = 1.0;
  bool mDirty = false, mHide = false, mGrayed = false, mRedraw = false, mDblAsSingleClick = false;
  IChannelBlend mBlend;
  IControl* mPartner;

 private:
  friend class IGraphics;  // sets mGraphics when attaching
  IGraphics* mGraphics = nullptr;
};

// The engine reaches the mute lamp through this header.
#include "IBitmapControl.h"
