/*
 * Stands in for the preferences backend in tests: each call it receives is appended to log as a
 * string, and public fields hold the audio and MIDI state a test sets up and later checks. Audio
 * devices are kept per driver type; CreateAudioDriver makes current.driver the loaded driver,
 * ProbeAudioDevices copies that driver's list into probed, and the id, name and channel queries
 * all read probed.
 */
#pragma once
// A preferences backend for tests: devices per driver type, MIDI port names, and a log of
// every call the dialog makes.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_settings.h"
#include "preferences_backend.h"

struct fake_audio_device {
  std::string name;
  // The defaults make a device output-only, so it is listed by AudioOutputIds but not by
  // AudioInputIds.
  unsigned inputs = 0, outputs = 2;
};

class fake_preferences_backend : public preferences_backend {
 public:
  explicit fake_preferences_backend(AppSettings& current) : current(current) {}

  bool StartAudio() override {
    log.push_back("StartAudio");
    if (on_start) on_start(current);
    // The hook runs before the outcome is decided, so it edits the record even when the start
    // fails; played is only updated on success.
    running = start_succeeds;
    if (running) {
      played = current;
      played_driver = loaded_driver;
    }
    return start_succeeds;
  }
  void StopAudio() override {
    log.push_back("StopAudio");
    running = false;
  }
  bool CreateAudioDriver() override {
    log.push_back("CreateAudioDriver " + std::to_string(current.driver));
    loaded_driver = current.driver;
    running = false;  // the old object's stream ends with it
    return true;
  }
  void ProbeAudioDevices() override {
    log.push_back("ProbeAudioDevices");
    // A driver with no list set gets an empty entry from the map, so probing finds no devices.
    probed = devices[loaded_driver];
  }
  std::vector<unsigned> AudioInputIds() override { return ids([](const fake_audio_device& d) { return d.inputs > 0; }); }
  std::vector<unsigned> AudioOutputIds() override { return ids([](const fake_audio_device& d) { return d.outputs > 0; }); }
  // Ids are indexes into probed; an id past its end gives an empty name here and 0 channels below.
  std::string AudioDeviceName(unsigned id) override { return id < probed.size() ? probed[id].name : std::string(); }
  unsigned AudioDeviceOutputChannels(unsigned id) override { return id < probed.size() ? probed[id].outputs : 0; }
  bool AudioStreamRunning() override { return running; }
  bool DriverHasSettingsPanel(int driver) override { return driver == 1 && jack_has_panel; }
  void OpenDriverSettingsPanel() override { log.push_back("OpenDriverSettingsPanel"); }

  bool MidiObjectsExist() override { return midi_objects; }
  void ListMidiPorts() override { log.push_back("ListMidiPorts"); }
  std::vector<std::string> MidiInputNames() override { return midi_inputs; }
  std::vector<std::string> MidiOutputNames() override { return midi_outputs; }
  bool OpenMidiInput(const char* name) override {
    log.push_back(std::string("OpenMidiInput ") + name);
    // Opening fails only for the port named exactly as failing_port.
    return std::strcmp(name, failing_port.c_str()) != 0;
  }
  bool OpenMidiOutput(const char* name) override {
    log.push_back(std::string("OpenMidiOutput ") + name);
    return std::strcmp(name, failing_port.c_str()) != 0;
  }
  void WriteSettingsFile() override { log.push_back("WriteSettingsFile"); }

  // Devices the audio object of each driver type reports.
  void SetDevices(int driver, std::vector<fake_audio_device> list) {
    devices[driver] = std::move(list);
    // Updates probed at once when the driver is already loaded, so a test need not probe again.
    if (driver == loaded_driver) probed = devices[driver];
  }
  // Log entries must match whole, argument included, e.g. "CreateAudioDriver 1".
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& entry : log) n += entry == call;
    return n;
  }

  AppSettings& current;
  std::vector<std::string> log;
  std::map<int, std::vector<fake_audio_device>> devices;
  std::vector<fake_audio_device> probed;
  int loaded_driver = 0;
  // Starts true, so a stream counts as running before any call.
  bool running = true;
  // The record and the loaded driver of the last stream that started.
  AppSettings played;
  int played_driver = 0;
  bool start_succeeds = true;
  // What StartAudio writes back into the record (rate, sizes).
  std::function<void(AppSettings&)> on_start;
  bool jack_has_panel = false;
  bool midi_objects = true;
  std::vector<std::string> midi_inputs{"off", "Loop Port", "Keyboard In"};
  std::vector<std::string> midi_outputs{"off", "Synth Out"};
  std::string failing_port = "\x01";

 private:
  template <typename F>
  std::vector<unsigned> ids(F usable) const {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < probed.size(); ++i)
      if (usable(probed[i])) out.push_back(i);
    return out;
  }
};
