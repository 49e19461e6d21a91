#pragma once
// A home of its own for every run of varnix-app: HOME, the XDG folders, the registry, and a
// small plucked instrument with consent given, so that no notice panel waits for anyone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrument_writer.h"

namespace app_test {

// Plucked tones with the records a note-on reads, short so the files stay small.
inline instrument_spec small_pluck_instrument() {
  return note_on_pluck_spec(data_format::kFrets, 0.4, 0.1, 0.1);
}

// One instrument for every test, written once into the build folder and kept there: tests
// that run at the same time take turns writing it, and the marker is written last.
inline const std::string& shared_instrument_folder() {
  static std::string folder = [] {
    const std::string base = std::string(VARNIX_TEST_DATA_DIR) + "/standalone-instrument";
    std::filesystem::create_directories(base);
    const int lock = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return std::string();
    std::string result = base;
    const std::string data = base + "/DATA/";
    if (!std::filesystem::exists(base + "/complete")) {
      std::string error;
      if (write_instrument(data, small_pluck_instrument(), &error)) {
        std::ofstream(data + "telemetry_full_accepted.ZorbilTanqData") << "consent";
        std::ofstream(base + "/complete") << "1";
      } else {
        result.clear();
      }
    }
    close(lock);
    return result;
  }();
  return folder;
}

class AppHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl + "/";
    for (const char* d : {"home", "config", "data", "runtime", "registry"})
      std::filesystem::create_directories(root + d);
    std::filesystem::permissions(root + "runtime", std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::string SettingsPath() const { return root + "config/varnix/settings.ini"; }
  void WriteSettings(const std::string& text) const {
    std::filesystem::create_directories(root + "config/varnix");
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }

  // Points the instrument path of this home's registry at the shared instrument.
  void UseInstrument() const {
    const std::string& folder = shared_instrument_folder();
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(root + "registry");
    std::ofstream(root + "registry/HKCU.ini") << "[SOFTWARE\\ZORBIL TANQ\\varnix\\settings]\nPath=" << folder << "\n";
  }

  // The child's environment: nothing of the caller's but PATH, no display.
  std::vector<std::string> Environment(const std::string& jack_server = "") const {
    std::vector<std::string> env = {
        "HOME=" + root + "home",
        "XDG_CONFIG_HOME=" + root + "config",
        "XDG_DATA_HOME=" + root + "data",
        "XDG_RUNTIME_DIR=" + root + "runtime",
        "VARNIX_REGISTRY_DIR=" + root + "registry",
        "VARNIX_SERVICE_URL=http://127.0.0.1:9/",
        // No PulseAudio server, and none started for the program: driver 0 fails as on a machine
        // without sound.
        "PULSE_SERVER=unix:" + root + "runtime/no-pulse",
        "PATH=/usr/bin:/bin",
    };
    if (!jack_server.empty()) env.push_back("JACK_DEFAULT_SERVER=" + jack_server);
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    return env;
  }

  std::string root;
};

}  // namespace app_test
