#pragma once
// A control that writes every mouse and key call it gets into a shared log.
#include <string>
#include <vector>

#include "IControl.h"

class recording_control : public IControl {
 public:
  recording_control(IPlugBase* plug, std::vector<std::string>* log, const char* name, IRECT r, int param = -1,
                    IControl* partner = nullptr)
      : IControl(plug, r, param, IChannelBlend(), partner), mLog(log), mName(name) {}

  void OnMouseDown(int x, int y, IMouseMod* m) override { put("down", x, y); }
  void OnMouseUp(int x, int y, IMouseMod* m) override { put("up", x, y); }
  // "lost": the press ended without its release, keeping what it changed.
  void OnPressCancelled(bool keepChanges) override { mLog->push_back(mName + (keepChanges ? " lost" : " cancelled")); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* m) override {
    mLog->push_back(mName + " drag " + std::to_string(dX) + "," + std::to_string(dY));
  }
  void OnMouseDblClick(int x, int y, IMouseMod* m) override { put("dbl", x, y); }
  void OnMouseOver(int x, int y, IMouseMod* m) override { put("over", x, y); }
  void OnMouseOut() override { mLog->push_back(mName + " out"); }
  bool OnKeyDown(int x, int y, int key) override {
    mLog->push_back(mName + " key " + std::to_string(key));
    return true;
  }
  // Lets a test set the value and hand it to the plug-in as a control does.
  void Move(double v) {
    mValue = v;
    SetDirty(true);
  }

 private:
  void put(const char* what, int x, int y) {
    mLog->push_back(mName + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string>* mLog;
  std::string mName;
};
