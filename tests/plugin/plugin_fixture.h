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
#include "scratch_environment.h"
#include "varnix.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-plug-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl + "/";
    use_scratch_environment(root);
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
