// The bundle and the generated instrument that every VST3 test of the process shares.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "instrument_writer.h"
#include "vst3_fixture.h"

namespace vst3_test {

const TUID kClassId = {0x0D, static_cast<char>(0xE7), static_cast<char>(0xAE), static_cast<char>(0xF2),
                       static_cast<char>(0xDE), 0x00, 0x4E, 0x4F, 'Z', 'o', 'T', 'a', 'V', 'a', 'R', 'n'};

namespace {

// One bundle load and one generated instrument for the whole process: the plug-in keeps its
// sample bank per process, as a host's would.
class Vst3Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-vst3-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    // Nothing the plug-in writes may land in the real user folders.
    setenv("XDG_DATA_HOME", (root + "/xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/xdg-config").c_str(), 1);
    setenv("VARNIX_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    std::filesystem::create_directories(root + "/registry");
    std::ofstream(root + "/registry/HKCU.ini")
        << "[SOFTWARE\\ZORBIL TANQ\\varnix\\settings]\nPath=" << root << "/instrument\n";
    // No request leaves the machine: this port refuses at once.
    setenv("VARNIX_SERVICE_URL", "http://127.0.0.1:9/", 1);
    std::string error;
    const bool written = write_instrument(root + "/instrument/DATA/", Kit(), &error);
    // Consent given, so no consent panel covers the editor the tests click in.
    if (written) std::ofstream(root + "/instrument/DATA/telemetry_full_accepted.ZorbilTanqData") << "consent";
    if (!written || !bundle.Load(VARNIX_VST3_BUNDLE, &error)) {
      // A failed set-up gets no tear-down: clean up here.
      bundle.Unload();
      RemoveRoot();
      FAIL() << error;
    }
  }

  void TearDown() override {
    std::string error;
    EXPECT_TRUE(bundle.Unload(&error)) << error;
    RemoveRoot();
  }

  void RemoveRoot() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
    root.clear();
  }

  // Plucked tones on three frets, with only the records a note-on reads; the pickup records
  // last half a second so a pitch can be measured.
  static instrument_spec Kit() { return note_on_pluck_spec(3, 0.5, 0.15, 0.3); }

  std::string root;
  module bundle;
};

Vst3Environment* const env =
    static_cast<Vst3Environment*>(::testing::AddGlobalTestEnvironment(new Vst3Environment));

}  // namespace

module& bundle() { return env->bundle; }
IPluginFactory* factory() { return env->bundle.factory(); }
void remove_environment_folder() { env->RemoveRoot(); }

}  // namespace vst3_test
