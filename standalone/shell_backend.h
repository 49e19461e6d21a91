#pragma once
// The preferences dialog's backend in the program: the shell's devices, lists and settings file.
#include "preferences_backend.h"

class shell_backend : public preferences_backend {
 public:
  bool StartAudio() override;
  void StopAudio() override;
  bool CreateAudioDriver() override;
  void ProbeAudioDevices() override;
  std::vector<unsigned> AudioInputIds() override;
  std::vector<unsigned> AudioOutputIds() override;
  std::string AudioDeviceName(unsigned id) override;
  unsigned AudioDeviceOutputChannels(unsigned id) override;
  bool AudioStreamRunning() override;
  // No Linux driver (ALSA, PulseAudio, JACK) has a settings panel of its own.
  bool DriverHasSettingsPanel(int driver) override { return false; }
  void OpenDriverSettingsPanel() override {}
  bool MidiObjectsExist() override;
  void ListMidiPorts() override;
  std::vector<std::string> MidiInputNames() override;
  std::vector<std::string> MidiOutputNames() override;
  bool OpenMidiInput(const char* name) override;
  bool OpenMidiOutput(const char* name) override;
  void WriteSettingsFile() override;
};
