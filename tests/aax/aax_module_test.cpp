// The module a host loads: its exports, its registration into a recording collection, and an
// instance it makes playing a note, all through the loaded library alone.
#include <dlfcn.h>

#include <string>

#include "aax_golden.h"
#include "aax_module.h"
#include "aax_test_host.h"
#include "plugin/plugin_fixture.h"

namespace {

using aax_test::parameters_of;
using aax_test::render_blocks;

// Each test loads the built module with dlopen and closes it afterwards. RTLD_LOCAL keeps the
// module's symbols out of the global scope, so dlsym on this handle is the only way a test reaches
// them.
class AAXModule : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails here
    // with dlerror's message rather than at the first call.
    handle = dlopen(VARNIX_AAX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override {
    // The handle stays null when SetUp's assertion failed, and dlclose is only called on a real
    // handle; a return of 0 means the module unloaded without error.
    if (handle) {
      EXPECT_EQ(dlclose(handle), 0);
    }
    PluginTest::TearDown();
  }
  template <typename T>
  T Symbol(const char* name) {
    // dlsym returns null for an absent name, and the cast keeps that null, so callers check the
    // result before calling it.
    return reinterpret_cast<T>(dlsym(handle, name));
  }
  void* handle = nullptr;
};

TEST_F(AAXModule, ExportsTheRegistrationEntries) {
  for (const char* name : {"ACFRegisterPlugin", "ACFStartup", "ACFShutdown", "ACFGetClassFactory", "ACFCanUnloadNow",
                           "ACFGetSDKVersion", "ACFRegisterComponent"})
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  // Nothing of the plug-in class or its libraries leaves the module.
  EXPECT_EQ(dlsym(handle, "GetEffectDescriptions"), nullptr);
  // The name is given in its mangled form because dlsym matches names as the linker stores them.
  EXPECT_EQ(dlsym(handle, "_Z8MakePlugRK20varnix_instance_info"), nullptr);
}

TEST_F(AAXModule, RegistrationDescribesTheInstrumentAndReportsToTheHost) {
  auto reg = Symbol<ACFRegisterPluginProc>("ACFRegisterPlugin");
  ASSERT_NE(reg, nullptr);
  AAX_RecordingCollection host;
  // The host is passed as both arguments; the record must then equal kDescriptionCalls character
  // for character.
  EXPECT_EQ(reg(&host, &host), AAX_SUCCESS);
  EXPECT_EQ(host.Dump(), kDescriptionCalls);

  AAX_RecordingCollection failing;
  failing.FailCall("AddEffect", 1, -5);
  EXPECT_EQ(reg(&failing, &failing), -5);
  const auto& lines = failing.Lines();
  // This guards the size_t subtraction below, which would wrap around on a record shorter than
  // three lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], kAssertLine151);
  // A null second argument is refused, while the call below shows that a null first argument is
  // accepted.
  EXPECT_EQ(reg(&host, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AAXModule, AnInstanceOfTheModulePlaysANoteAndTheModuleMayGoOnlyAfterIt) {
  InstallInstrument();
  auto reg = Symbol<ACFRegisterPluginProc>("ACFRegisterPlugin");
  auto can_unload = Symbol<ACFCanUnloadNowProc>("ACFCanUnloadNow");
  ASSERT_TRUE(reg && can_unload);
  AAX_RecordingCollection host;
  ASSERT_EQ(reg(nullptr, &host), AAX_SUCCESS);
  const auto* effect = host.AddedEffects().at(0).second;
  // Unloading is allowed with no instance, refused while one object is alive, and allowed again
  // after it is deleted.
  EXPECT_EQ(can_unload(), AAX_SUCCESS);

  AAX_IObject* object = effect->creators.at(kAAX_Create_EffectParameters)();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(can_unload(), AAX_ERROR_OBJECTS_ALIVE);
  double preset = -1;
  ASSERT_EQ(parameters_of(object)->GetParameterNormalizedValue(32, &preset), AAX_SUCCESS);  // "UI Preset"
  EXPECT_EQ(preset, 0);
  ASSERT_EQ(parameters_of(object)->Initialize({48000, 512, kAAX_Stem_Stereo, kAAX_Stem_Stereo}), AAX_SUCCESS);
  // This renders ten blocks of 512 frames with the note at block 3, so frames 0 to 1535 must be
  // silent and later frames must sound.
  const auto out = render_blocks(*effect->components.at(1), parameters_of(object), 2, 10, 512, 3);
  EXPECT_EQ(out.Peak(0, 0, 3 * 512), 0.0f);
  EXPECT_GT(out.Peak(0, 3 * 512, 10 * 512), 0.001f);
  delete object;
  EXPECT_EQ(can_unload(), AAX_SUCCESS);
}

}  // namespace
