#pragma once
// The kit's editor object: a fixed-size surface that owns its controls.
#include <memory>
#include <vector>

#include "IControl.h"

class IPlugBase;

class IGraphics {
 public:
  IGraphics(IPlugBase* plug, int width, int height) : mPlug(plug), mWidth(width), mHeight(height) {}
  virtual ~IGraphics() = default;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  IPlugBase* GetPlug() const { return mPlug; }

  // Takes ownership; returns the control's index.
  int AttachControl(IControl* control) {
    mControls.emplace_back(control);
    return static_cast<int>(mControls.size()) - 1;
  }
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) { return (idx >= 0 && idx < NControls()) ? mControls[static_cast<size_t>(idx)].get() : nullptr; }

  // Every control bound to the parameter shows the value (normalised or plain).
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized) {}

 private:
  IPlugBase* mPlug;
  int mWidth, mHeight;
  std::vector<std::unique_ptr<IControl>> mControls;
};
