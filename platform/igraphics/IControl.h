#pragma once
// The kit's control base: rectangles, bound parameter, value and default, dirty and redraw
// flags, hidden and grayed flags, blend record and the partner control, with the kit's default
// behaviour in each virtual slot.
//
// Threads: a control's own fields belong to its editor's thread, which draws them. The plug-in
// may set a value or ask for a redraw from any thread (a block, a MIDI callback, a worker):
// there SetValueFromPlug and SetDirty only post, lock-free and without allocating, and the
// editor applies what was posted in its next turn.
#include <atomic>
#include <cstdint>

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
  // The press ends without its release; what the press holds ends either way. keepChanges: the
  // release went elsewhere or another window took the editor, so what the user already changed
  // stands as the release would leave it. Without it the editor closed inside a call of its own,
  // and no value changes.
  virtual void OnPressCancelled(bool keepChanges) {}
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) {}
  virtual void OnMouseDblClick(int x, int y, IMouseMod* pMod);
  virtual void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) {}
  virtual bool OnKeyDown(int x, int y, int key) { return false; }
  virtual void OnMouseOver(int x, int y, IMouseMod* pMod) {}
  virtual void OnMouseOut() {}
  virtual bool Draw(IGraphics* pGraphics) { return true; }
  // Another thread than the editor's posts the value.
  virtual void SetValueFromPlug(double value);
  virtual void SetValueFromUserInput(double value);
  // Sets the parameter from the plain value typed (clamped to its range) as a user change;
  // text that is not a number changes nothing.
  virtual void TextFromTextEntry(const char* txt);
  virtual void Hide(bool hide);
  virtual void GrayOut(bool gray);
  virtual bool IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }
  // On another thread than the editor's: posts the redraw, and hands the plug-in the value last
  // posted to the control (the control's own value is the editor's).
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
  // Whether the press now held moved this control's value or its partner's.
  bool PressChangedValue() const {
    return mValue != mPressValue || (mPartner && mPartner->mValue != mPartner->mPressValue);
  }
  IPlugBase* GetPlug() const { return mPlug; }
  const IChannelBlend& GetBlend() const { return mBlend; }
  void ClearDirty() { mDirty = false; }
  // The editor the control is attached to; null before.
  IGraphics* GetGUI() const { return mGraphics; }

 protected:
  // What a post asks of the editor's next turn.
  static constexpr uint32_t kPostRedraw = 1, kPostValue = 2;
  // Whether this thread may change the control's own fields: its editor's thread, or any
  // thread while no editor has the control.
  bool OnEditorThread() const;
  // Any thread. The editor calls ApplyPosted with the bits in its next turn.
  void Post(uint32_t bits);
  void PostValue(double value);
  double PostedValue() const { return mPostedValue.load(std::memory_order_relaxed); }
  // On the editor's thread: a write that replaces what is still posted drops it first, so an
  // older post cannot undo it at the next turn.
  void DropPosts(uint32_t bits) { mPosts.fetch_and(~bits, std::memory_order_acq_rel); }
  // The editor's thread, with the bits posted since the last turn.
  virtual void ApplyPosted(uint32_t bits);
  // What SetValueFromPlug does on the editor's thread, without dropping posts.
  virtual void ShowValueFromPlug(double value);

  IPlugBase* mPlug;
  IRECT mRECT, mTargetRECT;
  int mParamIdx;
  double mValue = 0.0, mDefaultValue = -1.0;
  double mClampLo = 0.0, mClampHi = 1.0;
  bool mDirty = false, mHide = false, mGrayed = false, mRedraw = false, mDblAsSingleClick = false;
  IChannelBlend mBlend;
  IControl* mPartner;

 private:
  friend class IGraphics;  // sets mGraphics when attaching, applies posts and marks presses in its turns
  // The editor's turn: applies what other threads posted since the last one.
  void TakePosts();

  IGraphics* mGraphics = nullptr;
  // The value when the editor handed this control, or its partner, the press now held.
  double mPressValue = 0.0;
  std::atomic<uint32_t> mPosts{0};
  // The value last posted; kept after the turn takes it, for the hand-over of a later SetDirty.
  std::atomic<double> mPostedValue{0.0};
  std::atomic<bool> mValuePosted{false};
};

// The engine reaches the mute lamp through this header.
#include "IBitmapControl.h"
