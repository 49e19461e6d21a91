#pragma once
// A stand-in for the plug-in object that the shell's callbacks drive: its render writes a
// constant into the block it was given (so the shell's scaling shows) and records where.
#include <gtest/gtest.h>

#include <vector>

#include "IPlugStandalone.h"
#include "app_settings.h"
#include "app_shell.h"
#include "midi_ports.h"

class recording_plug : public IPlugStandalone {
 public:
  struct render_call {
    ptrdiff_t left, right;  // offsets into the callback's buffer
    int frames;
    bool locked;
    bool no_inputs;
    size_t midi_before;  // messages handed over before this block
  };

  recording_plug() : IPlugStandalone(plug_identity()) {}

  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
    renders.push_back({outputs[0] - buffer, outputs[1] - buffer, nFrames, mMutex.HeldByCurrentThread(),
                       inputs[0] == nullptr && inputs[1] == nullptr, midi.size()});
    for (int i = 0; i < nFrames; ++i) outputs[0][i] = outputs[1][i] = level;
  }
  void ProcessMidiMsg(IMidiMsg* msg) override {
    midi.push_back(*msg);
    midi_locked = midi_locked && mMutex.HeldByCurrentThread();
  }
  void Reset() override { ++resets; }

  void OnHostTransportStarted() override {}
  void OnHostTransportStopped() override {}
  int PresetIdxFromNormalized(double) override { return 0; }
  int GetMidiLearnParamBase() override { return 0; }
  bool IsMidiLearnActive() override { return false; }
  bool AcceptParamChange(int, double) override { return true; }
  void CloseOverlays() override {}

  double* buffer = nullptr;  // the callback's output buffer, to turn pointers into offsets
  double level = 1.0;
  std::vector<render_call> renders;
  std::vector<IMidiMsg> midi;
  bool midi_locked = true;  // every message arrived under the plug-in lock
  int resets = 0;
};

// The shell's globals pointing at a recording stand-in and a settings record of the test's own.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callback_target = &recorder;
    current_settings = &settings;
    StartMidiInputDelivery();
    DiscardPendingMidi();
  }
  void TearDown() override {
    DiscardPendingMidi();
    callback_target = nullptr;
    current_settings = nullptr;
  }

  AppSettings settings;
  recording_plug recorder;
};
