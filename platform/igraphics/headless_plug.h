#pragma once
// A plug-in object for driving an editor without a host: parameters 0..1 and a log of what the
// host would have been told ("begin 3", "set 3 0.5", "end 3", "program").
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "IPlugBase.h"

class headless_plug : public IPlugBase {
 public:
  explicit headless_plug(int nParams) : IPlugBase(nParams) {
    for (int i = 0; i < nParams; ++i) GetParam(i)->InitDouble(("param " + std::to_string(i)).c_str(), 0.0, 0.0, 1.0, 0.001);
  }
  std::vector<std::string> log;
  // What the host does inside a begin or end it is told of, with that line of the log (a host
  // may close the editor there).
  std::function<void(const std::string&)> onGesture;

  void BeginInformHostOfParamChange(int idx) override { gesture("begin " + std::to_string(idx)); }
  void InformHostOfParamChange(int idx, double normalized) override {
    char text[64];
    std::snprintf(text, sizeof text, "set %d %g", idx, normalized);
    log.push_back(text);
  }
  void EndInformHostOfParamChange(int idx) override { gesture("end " + std::to_string(idx)); }
  void InformHostOfProgramChange() override { log.push_back("program"); }
  // The right presses the editor offered the host ("3 50,50"); hostTakesRightPress answers them.
  std::vector<std::string> offeredRightPresses;
  bool hostTakesRightPress = false;
  bool HostTakesRightPress(int idx, int x, int y) override {
    offeredRightPresses.push_back(std::to_string(idx) + " " + std::to_string(x) + "," + std::to_string(y));
    return hostTakesRightPress;
  }

  void OnHostTransportStarted() override {}
  void OnHostTransportStopped() override {}
  int PresetIdxFromNormalized(double) override { return 0; }
  int GetMidiLearnParamBase() override { return 0; }
  bool IsMidiLearnActive() override { return false; }
  bool AcceptParamChange(int, double) override { return true; }
  void CloseOverlays() override {}

 private:
  void gesture(const std::string& line) {
    log.push_back(line);
    if (onGesture) onGesture(line);
  }
};
