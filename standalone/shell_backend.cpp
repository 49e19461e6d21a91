// Forwards the preferences dialog's requests to the shell's device operations. An error the
// device libraries throw stays here: the dialog reports the port as not opened.
#include "shell_backend.h"

#include <cstdio>
#include <exception>

#include "app_settings.h"
#include "audio_devices.h"
#include "midi_ports.h"

namespace {
// Returns the call's own result. Any exception is printed to stderr with what, then name (empty
// for null), then the message if there is one, and false is returned.
template <typename F>
bool without_throwing(const char* what, const char* name, F&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s %s: %s\n", what, name ? name : "", e.what());
  } catch (...) {
    std::fprintf(stderr, "%s %s\n", what, name ? name : "");
  }
  return false;
}
}  // namespace

bool shell_backend::StartAudio() {
  return without_throwing("couldn't start the audio stream", nullptr, [] { return ::StartAudio(); });
}
void shell_backend::StopAudio() {
  // The lambda returns true only to fit the bool form, and the wrapper's result is dropped, so a
  // failure shows only on stderr.
  without_throwing("couldn't stop the audio stream", nullptr, [] {
    ::CloseAudioStream();
    return true;
  });
}
bool shell_backend::CreateAudioDriver() {
  return without_throwing("couldn't create the audio driver", nullptr, [] { return ::CreateAudioDriver(); });
}
void shell_backend::ProbeAudioDevices() {
  without_throwing("couldn't list the audio devices", nullptr, [] {
    ::ProbeAudioDevices();
    return true;
  });
}
// Returns a copy of audio_input_ids; the next line does the same for the output ids.
std::vector<unsigned> shell_backend::AudioInputIds() { return audio_input_ids; }
std::vector<unsigned> shell_backend::AudioOutputIds() { return audio_output_ids; }
std::string shell_backend::AudioDeviceName(unsigned id) {
  // An id at or past the size of audio_device_names gives an empty name instead of a lookup.
  return id < audio_device_names.size() ? ::AudioDeviceName(id) : std::string();
}
unsigned shell_backend::AudioDeviceOutputChannels(unsigned id) { return ::AudioDeviceOutputChannels(id); }
bool shell_backend::AudioStreamRunning() { return ::AudioStreamRunning(); }

// The dialog reads this as whether the MIDI lists can be filled and the ports opened.
bool shell_backend::MidiObjectsExist() { return midi_ports_listed; }
void shell_backend::ListMidiPorts() { ::ListMidiPorts(); }
std::vector<std::string> shell_backend::MidiInputNames() { return midi_input_names; }
std::vector<std::string> shell_backend::MidiOutputNames() { return midi_output_names; }
bool shell_backend::OpenMidiInput(const char* name) {
  return without_throwing("couldn't open MIDI input", name, [name] { return ::OpenMidiInput(name); });
}
bool shell_backend::OpenMidiOutput(const char* name) {
  return without_throwing("couldn't open MIDI output", name, [name] { return ::OpenMidiOutput(name); });
}
void shell_backend::WriteSettingsFile() { ::WriteSettingsFile(); }
