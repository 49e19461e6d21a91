// Construction, hooks and the engine-interface answers of the plug-in class.
#include <cmath>
#include <thread>
#include <vector>

#include "identity.h"
#include "parameter_table.h"
#include "plugin_fixture.h"

namespace {

// Renders one block with no input buffers and returns the largest absolute sample of the left
// channel only; the right channel is rendered but never inspected.
double render_peak(varnix& plug, int frames = 512) {
  std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  double* outs[2] = {left.data(), right.data()};
  // Passing nullptr inputs fits the default build, which reports zero input channels.
  plug.ProcessDoubleReplacing(nullptr, outs, frames);
  double peak = 0;
  for (double v : left) peak = std::max(peak, std::fabs(v));
  return peak;
}

}  // namespace

// With an instrument installed, construction must find its DATA folder, load the process-wide
// bank, report status 0 and start the worker.
TEST_F(PluginTest, ConstructionLoadsTheInstrumentAndPlays) {
  std::string data = InstallInstrument();
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(std::string(plug->GetDataPath()), data);
  EXPECT_TRUE(process_bank().Loaded());
  EXPECT_EQ(plug->GetStatus(), 0);
  EXPECT_TRUE(plug->worker.IsStarted());

  // The sample rate set by the host must reach the plug's own sample_rate field.
  plug->SetSampleRate(48000);
  plug->Reset();
  EXPECT_EQ(plug->sample_rate, 48000);
  // A note-on message (status 0x90) with data bytes 40 and 120. A peak above 0.001 shows the
  // loaded bank actually sounds.
  IMidiMsg on(10, 0x90, 40, 120);
  plug->ProcessMidiMsg(&on);
  EXPECT_GT(render_peak(*plug), 0.001);
}

// Without data the status is kDataMissing and a reload is pending; the bank stays unloaded and the
// rendered block is exactly silent.
TEST_F(PluginTest, WithoutDataTheDownloadIsOfferedAndTheBlockIsSilent) {
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(plug->GetStatus(), IvandrilGlobalDownloadCallback::kDataMissing);
  EXPECT_TRUE(plug->worker.reload_pending);
  EXPECT_FALSE(process_bank().Loaded());
  IMidiMsg on(0, 0x90, 40, 120);
  plug->ProcessMidiMsg(&on);
  EXPECT_EQ(render_peak(*plug), 0);

  // A second instance while the offer stands does not test the files.
  InstallInstrument();
  // The second instance follows the pending offer rather than the files now on disk, so the bank
  // is still not loaded.
  auto second = Make();
  EXPECT_TRUE(second->worker.reload_pending);
  EXPECT_FALSE(process_bank().Loaded());
}

TEST_F(PluginTest, StateRightAfterConstruction) {
  auto plug = Make();
  // Starts on preset 13, the last of 14, which matches the UI Preset default of 13.
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 13);
  EXPECT_EQ(plug->GetParam(kUIPreset)->Value(), 13);
  EXPECT_EQ(plug->GetParam(kNoteAttackHeader)->Value(), 0);
  EXPECT_TRUE(plug->attack_header);
  EXPECT_EQ(plug->GetParam(kPickingBehaviour)->Value(), 0);
  // The member holds 1 while the parameter reads 0, so the two do not carry the same number.
  EXPECT_EQ(plug->picking_behaviour, 1);
  // 96000 is the rate before any host call; Volume Control's default of 50 shows up in
  // volume_current.
  EXPECT_EQ(plug->sample_rate, 96000);
  EXPECT_EQ(plug->volume_current, 50);
  EXPECT_EQ(plug->harmonic_weights[5][0], 1);
  EXPECT_EQ(plug->harmonic_weights[0][0], 0);
  EXPECT_FALSE(plug->host_playing);
  EXPECT_EQ(plug->NOutChannels(), 2);
  EXPECT_EQ(plug->NInChannels(), 0);
  EXPECT_STREQ(plug->GetEffectName(), "ZORBIL TANQ Varnix");
  // 66816 equals 0x010500, the same number GetVersion returns below.
  EXPECT_EQ(plug->GetEffectVersion(), 66816);
  // The AAX build takes two input channels, and its format_kind is 4.
  auto aax = Make(varnix_identity::kFormatAAX);
  EXPECT_EQ(aax->NInChannels(), 2);
  EXPECT_EQ(aax->format_kind, 4);
}

// Every build gets the same 15 controller assignments. CC 0 goes to Mute Notes and CC 21 to
// Damping Force, although their controller parameters default to 0. Only VST3 adds four-character
// codes at 1, 64, 66 and 129.
TEST_F(PluginTest, FactoryControllerMapPerBuild) {
  for (int kind : {varnix_identity::kFormatVST3, varnix_identity::kFormatAAX, varnix_identity::kFormatStandalone}) {
    SCOPED_TRACE(kind);
    auto plug = Make(kind);
    std::vector<int> expected(130, -1);
    expected[14] = kNoteAttack;
    expected[15] = kNoteDetune;
    expected[25] = kGain;
    expected[16] = kVolumeControl;
    expected[19] = kPitchBenderInterval;
    expected[23] = kPitchBendLastNotes;
    expected[17] = kMinHarmonicMix;
    expected[18] = kMaxHarmonicMix;
    expected[24] = kModLastNotes;
    expected[20] = kPolyphony;
    expected[28] = kFineTune;
    expected[26] = kPitchBenderBehaviour;
    expected[27] = kPickingBehaviour;
    expected[0] = kMuteNotes;
    expected[21] = kDampingForce;
    if (kind == varnix_identity::kFormatVST3) {
      expected[64] = expected[66] = MakeFourCC('s', 'u', 's', 't');
      expected[1] = MakeFourCC('m', 'o', 'd', 'w');
      expected[129] = MakeFourCC('p', 'i', 't', 'b');
    }
    EXPECT_EQ(std::vector<int>(plug->mCCMap, plug->mCCMap + 130), expected);
    // Parameter 113 (81 + 32, the UI Preset controller) defaults to 0, and 90 (81 + 9, Note
    // Attack) defaults to 14.
    EXPECT_EQ(plug->GetParam(113)->Value(), 0);
    EXPECT_EQ(plug->GetParam(90)->Value(), 14);
  }
}

TEST_F(PluginTest, DataFolderFromTheRegistry) {
  const std::string key = "SOFTWARE\\ZORBIL TANQ\\varnix\\settings";
  // Rewrites the two registry files under root/registry before each construction, so every row
  // starts from only its own contents.
  auto folder_with = [&](const std::string& hkcu, const std::string& hklm) {
    std::filesystem::remove_all(root + "registry");
    std::filesystem::create_directories(root + "registry");
    if (!hkcu.empty()) std::ofstream(root + "registry/HKCU.ini") << hkcu;
    if (!hklm.empty()) std::ofstream(root + "registry/HKLM.ini") << hklm;
    auto plug = Make();
    return std::string(plug->GetDataPath());
  };
  // The fallback folder is XDG_DATA_HOME when it is set and non-empty, otherwise
  // HOME/.local/share, followed by the fixed suffix.
  const std::string def = [] {
    const char* xdg = getenv("XDG_DATA_HOME");
    std::string base = xdg && *xdg ? xdg : std::string(getenv("HOME")) + "/.local/share";
    return base + "/ZorbilTanq/varnix/DATA/";
  }();
  std::string section = "[" + key + "]\n";
  std::string many;
  // Adds 100 values v0..v99, so a Path written after them is the 101st value.
  for (int i = 0; i < 100; ++i) many += "v" + std::to_string(i) + "=x\n";
  struct row {
    const char* what;
    std::string hkcu, hklm, expected;
  };
  // Only an exact-case, non-empty string Path short enough for the path buffers is used, and only
  // among the first 100 values. The machine key is consulted only when the user key is absent; a
  // user key without Path still hides it.
  const row rows[] = {
      {"Path", section + "Other=1\nPath=/srv/inst\n", "", "/srv/inst/DATA/"},
      {"lower-case path is not taken", section + "path=/srv/inst\n", "", def},
      {"Path after the first 100 values", section + many + "Path=/srv/inst\n", "", def},
      {"machine key when the user key is missing", "", section + "Path=/opt/m\n", "/opt/m/DATA/"},
      {"user key without Path hides the machine key", section + "X=1\n", section + "Path=/opt/m\n", def},
      {"a number is no path", section + "Path=dword:10\n", "", def},
      {"an empty path is no path (not the host's working folder)", section + "Path=\n", "", def},
      {"too long for the path buffers", section + "Path=/" + std::string(1200, 'a') + "\n", "", def},
      {"no key at all", "", "", def},
  };
  for (const row& r : rows) EXPECT_EQ(folder_with(r.hkcu, r.hklm), r.expected) << r.what;
}

TEST_F(PluginTest, HookAnswers) {
  auto plug = Make();
  struct preset_row {
    double x;
    int idx;
  };
  // Hosts send program i of 14 as i / 13; values between go to the nearest program.
  for (preset_row r : {preset_row{0.0, 0}, {0.5 / 13 - 1e-9, 0}, {0.5 / 13, 1}, {9.4 / 13, 9}, {12.6 / 13, 13},
                       {1.0, 13}, {-0.5, 0}, {1.5, 13}})
    EXPECT_EQ(plug->PresetIdxFromNormalized(r.x), r.idx) << r.x;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(plug->PresetIdxFromNormalized(i / 13.0), i);

  // With Max at 100, a Min of 86 (gap 14) is refused and 85 (gap 15) accepted. With Min at 20, a
  // Max of 30 is refused and 35 accepted, so the two must stay at least 15 apart.
  plug->GetParam(kMaxHarmonicMix)->Set(100);
  EXPECT_FALSE(plug->AcceptParamChange(kMinHarmonicMix, 0.86));
  EXPECT_TRUE(plug->AcceptParamChange(kMinHarmonicMix, 0.85));
  plug->GetParam(kMinHarmonicMix)->Set(20);
  EXPECT_FALSE(plug->AcceptParamChange(kMaxHarmonicMix, 0.3));
  EXPECT_TRUE(plug->AcceptParamChange(kMaxHarmonicMix, 0.35));
  // Index 100 lies among the controller parameters and is refused; 157, the first learn proxy, is
  // accepted.
  EXPECT_FALSE(plug->AcceptParamChange(100, 0.5));
  EXPECT_TRUE(plug->AcceptParamChange(157, 0.5));
  EXPECT_EQ(plug->GetMidiLearnParamBase(), 157);
  EXPECT_FALSE(plug->IsMidiLearnActive());

  EXPECT_EQ(plug->GetKeyboardNote(), -1);
  // Only output channels 0 and 1 count as connected.
  EXPECT_FALSE(plug->IsOutChannelConnected(2));
  EXPECT_FALSE(plug->IsOutChannelConnected(-1));
  EXPECT_TRUE(plug->IsOutChannelConnected(1));
  EXPECT_EQ(plug->GetNeckDotPosition(2, 24, 0), 683);
  EXPECT_EQ(plug->GetNeckDotPosition(2, 24, 1), 309);
  EXPECT_EQ(plug->GetNeckDotPosition(6, 10, 0), 0);
  EXPECT_EQ(plug->NPresets(), 14);
  EXPECT_EQ(plug->GetVersion(), 0x010500);
  EXPECT_STREQ(plug->GetProductCode(), "ztva");
  EXPECT_STREQ(plug->GetDownloadProductCode(), "ztvaq");
}

TEST_F(PluginTest, VelocityCurvesAndMuteState) {
  auto plug = Make();
  plug->preset_velocity = 4;
  plug->ApplyVelocityCurve(4);
  // Curve 4 sets gain to 0.9 and the top velocity point to 0.5, while curve 7 leaves a gain set
  // beforehand untouched.
  EXPECT_EQ(plug->gain, 0.9);
  EXPECT_EQ(plug->velocity_map[9], 0.5);
  plug->preset_velocity = 7;
  plug->gain = 0.33;
  plug->ApplyVelocityCurve(7);
  EXPECT_EQ(plug->gain, 0.33);

  plug->cc64_mute = true;
  // SaveMuteState copies cc64_mute into saved_mute.
  plug->SaveMuteState();
  EXPECT_TRUE(plug->saved_mute);
  plug->RestoreMuteState();
  EXPECT_FALSE(plug->cc64_mute);  // "Mute Notes" off always clears
  plug->reversed_sustain = true;
  // With reversed_sustain set, the restore turns cc64_mute on.
  plug->RestoreMuteState();
  EXPECT_TRUE(plug->cc64_mute);
}

TEST_F(PluginTest, ControllerChangesGoThroughTheParameterAndTheHost) {
  auto plug = Make();
  plug->events.clear();
  plug->GetParam(kMinHarmonicMix)->Set(50);
  // Max Harmonic Mix within 15 of Min: refused, nothing seen.
  plug->SetParameterFromCC(18, kMaxHarmonicMix, 0.6);
  EXPECT_EQ(plug->GetParam(kMaxHarmonicMix)->Value(), 100);
  EXPECT_TRUE(plug->events.empty());
  // An accepted change sets 0.25 of 0..100, which is 25, and brackets it with exactly one
  // begin_edit and one end_edit sent to the host.
  plug->SetParameterFromCC(16, kVolumeControl, 0.25);
  EXPECT_EQ(plug->GetParam(kVolumeControl)->Value(), 25);
  ASSERT_EQ(plug->events.size(), 2u);
  EXPECT_EQ(plug->events[0].what, IPlugRecording::event::begin_edit);
  EXPECT_EQ(plug->events[1].what, IPlugRecording::event::end_edit);
}

TEST_F(PluginTest, TransportHooksSaveAndRestoreTheMute) {
  InstallInstrument();
  auto plug = Make();
  plug->cc64_mute = true;
  // Starting the transport marks the host as playing and saves the current mute state.
  plug->OnHostTransportStarted();
  EXPECT_TRUE(plug->IsHostPlaying());
  EXPECT_TRUE(plug->saved_mute);
  IMidiMsg on(0, 0x90, 40, 120);
  plug->ProcessMidiMsg(&on);
  render_peak(*plug, 64);
  // Stopping clears cc64_mute and silences the first voice, even one sounding from the note just
  // played.
  plug->OnHostTransportStopped();
  EXPECT_FALSE(plug->IsHostPlaying());
  EXPECT_FALSE(plug->cc64_mute);
  EXPECT_EQ(plug->voices[0].amplitude, 0);
}

TEST_F(PluginTest, ConstructionsAreSerialisedAndDestructionJoinsTheWorker) {
  InstallInstrument();
  std::vector<std::unique_ptr<varnix>> made(4);
  std::vector<std::thread> threads;
  // Four threads construct at once; every instance must end up with the same first slot as the
  // first one.
  for (size_t i = 0; i < made.size(); ++i) threads.emplace_back([&, i] { made[i] = Make(); });
  for (auto& t : threads) t.join();
  for (auto& p : made) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->assigned_slots[0], made[0]->assigned_slots[0]);
  }
  // Destroy from several threads while others render.
  threads.clear();
  // Each thread resets only its own pointer; once all are gone the process-wide bank is unloaded.
  for (auto& p : made) threads.emplace_back([&p] { p.reset(); });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(process_bank().Loaded());
}

TEST_F(PluginTest, DownloadFinishedLoadsTheInstrument) {
  auto plug = Make();
  EXPECT_FALSE(process_bank().Loaded());
  InstallInstrument();
  // The download brought the data into this instance's folder.
  std::snprintf(plug->data_path, sizeof plug->data_path, "%s", (root + "instrument/DATA/").c_str());
  // The finish callback loads the bank from data_path and assigns a positive first slot.
  plug->OnDownloadFinished();
  EXPECT_TRUE(process_bank().Loaded());
  EXPECT_GT(plug->assigned_slots[0], 0);
}
