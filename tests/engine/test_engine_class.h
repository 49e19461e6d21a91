#pragma once
// An engine with a small test implementation of the engine interface, on its own so suites
// with folder helpers of their own can load through it too.
#include <cstdio>
#include <string>

#include "vandril.h"

class test_engine : public vandril {
 public:
  static constexpr double kStringGain[7] = {3.5, 3.5, 5.5, 6.2, 6.0, 6.0, 6.0};

  explicit test_engine(const std::string& folder = "") : vandril(1, nullptr, 96000, 10.0, kStringGain, true, 0.125) {
    SetFolder(folder);
  }
  // Stops the worker first, as the plug-in class does.
  ~test_engine() override { worker.StopAndJoin(); }

  void SetFolder(const std::string& folder) {
    std::snprintf(data_path, sizeof data_path, "%s", folder.c_str());
  }

  const char* GetProductCode() override { return "ztva"; }
  const char* GetDownloadProductCode() override { return "ztvaq"; }
  int GetVersion() override { return 0x010500; }
  const char* GetDataPath() override { return data_path; }
  const char* GetDataFileBaseName() override { return "Instrument"; }
  void ReloadInstrument(bool load_samples) override {
    ++reloads;
    RebuildNoteMap(load_samples);
  }
  void ShowSelectionOverlay() override {}
  void HideSelectionOverlay() override {}
  void ForwardMouseDown(int, int, const IMouseMod*) override {}
  void ForwardMouseOver(int, int, const IMouseMod*) override {}
  bool RestorePreset(int) override { return false; }
  bool IsHostPlaying() override { return false; }
  int GetKeyboardNote() override { return -1; }
  int GetKeyboardVelocity() override { return 1; }
  void RedrawActiveDots() override {}
  int NPresets() override { return 14; }
  bool IsOutChannelConnected(int channel) override { return channel == 0 || channel == 1; }
  void SetParameterFromCC(int, int, double) override {}
  void UpdateVelocityLights() override {}
  // Distinct, non-zero positions so the loader's copy can be checked.
  int GetNeckDotPosition(int string, int fret, int axis) override {
    return axis == 0 ? 100 + fret * 40 : 200 + string * 20;
  }
  void ApplyVelocityCurve(int) override {}
  void SaveMuteState() override {}
  void RestoreMuteState() override {}
  bool IsSustainReversed() override { return false; }
  void StopAllVoices() override {}

  int reloads = 0;
};
