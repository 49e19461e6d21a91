// The standalone program's entry: the single-instance guard, the settings file, the devices,
// the plug-in object and the main window, and the shutdown that ends them in order.
#include "app_shell.h"

#include <RtAudio.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "app_settings.h"
#include "audio_devices.h"
#include "debug_output.h"
#include "identity.h"
#include "main_window.h"
#include "midi_ports.h"
#include "raise_window.h"
#include "single_instance.h"
#include "special_folders.h"
#include "varnix.h"

varnix* plug = nullptr;
IPlugBase* callback_target = nullptr;

IPlugBase* CallbackTarget() { return callback_target ? callback_target : plug; }

namespace {

constexpr const char* kMainWindowCaption = "ZORBIL TANQ Varnix";
constexpr const char* kGuardName = "varnix";

single_instance_guard& instance_guard() {
  static single_instance_guard guard;
  return guard;
}

// Steps 3 to 12 of the start; the guard is held.
int run() {
  current_settings = new AppSettings;
  saved_settings = new AppSettings;

  std::string folder;
  if (!local_app_data_folder(&folder)) {
    DebugLine("could not retrieve the user's application data directory!");
    return kExitNoSettingsFolder;
  }
  folder += "/varnix";
  const std::string path = folder + "/settings.ini";
  settings_path = new char[path.size() + 1];
  std::memcpy(settings_path, path.c_str(), path.size() + 1);

  std::error_code ec;
  // A fresh home may lack the configuration folder too.
  if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder, ec);
  ReadAndRewriteSettingsFile(settings_path, *current_settings);

  // Asked to end during start-up: nothing more is set up, straight to the orderly shutdown.
  if (EndRequested()) return 0;
  CreateAudioDriver();
  ProbeAudioDevices();
  // The MIDI objects themselves are made when a port opens.
  ListMidiPorts();

  if (EndRequested()) return 0;
  plug = MakePlug(midi_output_object, &current_settings->outchan);
  if (!plug) {
    DebugLine("could not make the plug-in object");
    return kExitFailure;
  }
  plug->RestorePreset(0);
  if (EndRequested()) return 0;

  StartMidiInputDelivery();
  OpenMidiInput(current_settings->midi_indev);
  OpenMidiOutput(current_settings->midi_outdev);
  StartAudio();

  CreateMainWindow();
  RunMessageLoop();

  if (MainWindowExists()) DestroyMainWindow();
  return 0;
}

}  // namespace

varnix* MakePlug(RtMidiOut* midi_output, uint16_t* outchan) {
  varnix_instance_info info;
  info.format_kind = varnix_identity::kFormatStandalone;
  info.midi_output = midi_output;
  info.midi_output_channel = outchan;
  // The shared MakePlug builds one instance at a time under the process-wide lock.
  varnix* made = MakePlug(info);
  if (made) made->SetMidiOutput(midi_output, outchan);
  return made;
}

int WinMain() {
  ListenForEndSignals();
  std::string error;
  switch (instance_guard().Acquire(kGuardName, &error)) {
    case single_instance_guard::acquired:
      break;
    case single_instance_guard::already_running:
      BringWindowToFront(kMainWindowCaption);
      return 0;
    case single_instance_guard::failed:
      DebugLine("could not check for another instance: %s", error.c_str());
      return kExitFailure;
  }

  int code = kExitFailure;
  try {
    code = run();
  } catch (const std::exception& e) {
    DebugLine("unexpected error: %s", e.what());
    code = kExitFailure;
  } catch (...) {
    DebugLine("unexpected error");
    code = kExitFailure;
  }
  try {
    ShutdownApp();
  } catch (const std::exception& e) {
    DebugLine("unexpected error while shutting down: %s", e.what());
    code = kExitFailure;
  } catch (...) {
    DebugLine("unexpected error while shutting down");
    code = kExitFailure;
  }
  instance_guard().Release();
  return code;
}

void ShutdownApp() {
  // The stream ends first (one whose JACK server went away is let go without a call into it).
  CloseAudioStream();
  // No MIDI reaches the plug-in object from here on, even from a callback already running.
  StopMidiInputDelivery();
  CloseMidiPorts();
  delete plug;
  plug = nullptr;
  delete current_settings;
  current_settings = nullptr;
  delete saved_settings;
  saved_settings = nullptr;
  delete audio_object;
  audio_object = nullptr;
  delete[] settings_path;
  settings_path = nullptr;
}
