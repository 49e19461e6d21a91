#pragma once
// What the preferences dialog asks of the program's devices and settings file. The program's
// own backend forwards to the shell's device operations; tests hand in one that records calls.
// Main thread only.
#include <string>
#include <vector>

class preferences_backend {
 public:
  virtual ~preferences_backend() = default;

  // ---- audio ----
  // Reopens the stream from the current record; true when it runs.
  virtual bool StartAudio() = 0;
  // Ends the stream, if one runs.
  virtual void StopAudio() = 0;
  // A new audio object for the record's driver; any running stream ends.
  virtual bool CreateAudioDriver() = 0;
  virtual void ProbeAudioDevices() = 0;
  virtual std::vector<unsigned> AudioInputIds() = 0;
  virtual std::vector<unsigned> AudioOutputIds() = 0;
  virtual std::string AudioDeviceName(unsigned id) = 0;
  virtual unsigned AudioDeviceOutputChannels(unsigned id) = 0;
  virtual bool AudioStreamRunning() = 0;
  // Whether the driver of that type brings a settings panel of its own, and opening the
  // loaded driver's panel.
  virtual bool DriverHasSettingsPanel(int driver) = 0;
  virtual void OpenDriverSettingsPanel() = 0;

  // ---- MIDI ----
  // Whether the MIDI system gave its port lists.
  virtual bool MidiObjectsExist() = 0;
  // Asks the MIDI system for its ports again.
  virtual void ListMidiPorts() = 0;
  // "off", then every port's name.
  virtual std::vector<std::string> MidiInputNames() = 0;
  virtual std::vector<std::string> MidiOutputNames() = 0;
  // Closes the open port and opens the named one ("off": none); false when the port could
  // not be opened.
  virtual bool OpenMidiInput(const char* name) = 0;
  virtual bool OpenMidiOutput(const char* name) = 0;

  // ---- settings file ----
  virtual void WriteSettingsFile() = 0;
};
