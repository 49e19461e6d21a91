#pragma once
// A registry and data folder of its own for every plug-in test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "download_state.h"
#include "instrument_writer.h"
#include "registry.h"
#include "varnix.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-plug-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl + "/";
    setenv("VARNIX_REGISTRY_DIR", (root + "registry").c_str(), 1);
    // The default data folder lies under these: keep a musician's own instrument out of the tests.
    setenv("XDG_DATA_HOME", (root + "xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "xdg-config").c_str(), 1);
    // No plug-in test talks to the real service: this port refuses at once.
    setenv("VARNIX_SERVICE_URL", "http://127.0.0.1:9/", 1);
    // Every test starts as the first instance of a process would.
    process_download_state().SetStatus(0);
    process_download_state().first_use = true;
  }
  void TearDown() override {
    unsetenv("VARNIX_REGISTRY_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("VARNIX_SERVICE_URL");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Points the settings key at root/instrument and writes a small instrument into its DATA folder.
  std::string InstallInstrument(int frets = 3, int samples = 4000) {
    std::string base = root + "instrument";
    EXPECT_TRUE(registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path", base));
    instrument_spec spec;
    spec.frets = frets;
    spec.sample_count = samples;
    std::string error;
    EXPECT_TRUE(write_instrument(base + "/DATA/", spec, &error)) << error;
    return base + "/DATA/";
  }

  // The usage-statistics consent the notice panels look for, so that no consent panel covers
  // the editor.
  void GiveConsent(const std::string& data_folder) {
    std::ofstream(data_folder + "telemetry_full_accepted.ZorbilTanqData") << "consent";
  }

  std::unique_ptr<varnix> Make(int format_kind = 1) {
    varnix_instance_info info;
    info.format_kind = format_kind;
    return std::unique_ptr<varnix>(MakePlug(info));
  }

  std::string root;
};
