// The parameter table as hosts, presets and the controller map see it, and how the kit's
// parameter objects behave once initialised from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPlugBase.h"
#include "parameter_table.h"

namespace {

// Only the parameter part of the kit is needed here.
class bare_plug : public IPlugBase {
 public:
  // Passing kNumParams makes the kit allocate one IParam per table row, which init_parameters then
  // fills; the overrides below are only stubs.
  bare_plug() : IPlugBase(kNumParams) {}
  void OnHostTransportStarted() override {}
  void OnHostTransportStopped() override {}
  int PresetIdxFromNormalized(double) override { return 0; }
  // Reports kFirstLearnProxy, the index of "PAR 2", which is 157 because the 81 settings and 76
  // controller rows come first.
  int GetMidiLearnParamBase() override { return kFirstLearnProxy; }
  bool IsMidiLearnActive() override { return false; }
  // Accepts every change, so any refusal seen in these tests comes from the IParam objects
  // themselves and not from the plug.
  bool AcceptParamChange(int, double) override { return true; }
  void CloseOverlays() override {}
};

// One expected table entry: min, max, def and step in plain units, and whether hosts may automate
// the parameter.
struct row {
  const char* name;
  double min, max, def, step;
  bool automatable;
};

// One-letter flags keep the automatable column of the tables narrow and aligned.
constexpr bool Y = true, N = false;

// Parameters 0-80, written out from the table.
const row kSettings[] = {
    {"Polyphony", 1, 64, 64, 1, Y},
    {"Volume Control", 0, 100, 50, 1, Y},
    {"Pickup Control", 0, 100, 0, 1, N},
    {"Mic Control", 0, 100, 0, 1, Y},
    {"Neck Play Position 5", 0, 8, 0, 1, N},
    {"Neck Play Position 4", 0, 8, 0, 1, N},
    {"Neck Play Position 3", 0, 8, 0, 1, N},
    {"Neck Play Position 2", 0, 8, 0, 1, N},
    {"Neck Play Position 1", 0, 8, 0, 1, N},
    {"Note Attack", 0, 100, 20, 1, Y},
    {"Note Attack Header", 0, 1, 0, 0, N},
    {"Note Detune", 0, 100, 10, 1, Y},
    {"Fine Tune", -50, 50, 0, 1, Y},
    {"Pitch Bender Interval", 1, 12, 2, 1, Y},
    {"Min Harmonic Mix", 0, 100, 0, 1, Y},
    {"Max Harmonic Mix", 0, 100, 100, 1, Y},
    {"Mute Behavior", 0, 2, 0, 1, N},
    {"Mute Notes", 0, 1, 0, 1, Y},
    {"Pitch Bend Last Notes", 1, 5, 1, 1, Y},
    {"Mod Last Notes", 1, 5, 1, 1, Y},
    {"Play Extrapolated Notes", 0, 1, 1, 1, N},
    {"Gain", 0, 100, 50, 1, Y},
    {"Velocity Map 0", 0, 100, 12, 1, Y},
    {"Velocity Map 1", 0, 100, 14, 1, Y},
    {"Velocity Map 2", 0, 100, 18, 1, Y},
    {"Velocity Map 3", 0, 100, 22, 1, Y},
    {"Velocity Map 4", 0, 100, 32, 1, Y},
    {"Velocity Map 5", 0, 100, 64, 1, Y},
    {"Velocity Map 6", 0, 100, 80, 1, Y},
    {"Velocity Map 7", 0, 100, 88, 1, Y},
    {"Velocity Map 8", 0, 100, 90, 1, Y},
    {"Velocity Map 9", 0, 100, 100, 1, Y},
    {"UI Preset", 0, 13, 13, 1, N},
    {"Velocity Preset", 0, 7, 3, 1, N},
    {"Neck Preset", 0, 3, 1, 1, N},
    {"Performance Mode", 0, 1, 0, 1, Y},
    {"Play Demo Song", 0, 1, 0, 1, N},
    {"Link MOD wheel and PitchBend", 0, 1, 0, 1, N},
    {"Shorter Samples (loads faster)", 0, 1, 0, 1, N},
    {"Rig Volume", 0, 100, 80, 1, N},
    {"Rig Drive", 0, 100, 0, 1, N},
    {"Rig Distortion", 0, 100, 0, 1, N},
    {"Rig Drive Level", 0, 100, 50, 1, N},
    {"Rig Gain", 0, 100, 50, 1, N},
    {"Rig EQ Low 1", 0, 100, 80.1, 1, N},
    {"Rig EQ Low 2", 0, 100, 70.1, 1, N},
    {"Rig EQ Low 3", 0, 100, 51.1, 1, N},
    {"Rig EQ Mid 1", 0, 100, 60.1, 1, N},
    {"Rig EQ Mid 2", 0, 100, 50.1, 1, N},
    {"Rig EQ Mid 3", 0, 100, 59.1, 1, N},
    {"Rig EQ High 1", 0, 100, 40.1, 1, N},
    {"Rig EQ High 2", 0, 100, 76.1, 1, N},
    {"Rig EQ High 3", 0, 100, 85.1, 1, N},
    {"Rig Delay", 0, 100, 30, 1, N},
    {"Rig Delay Time", 0, 100, 100, 1, N},
    {"Rig Delay Type", 0, 100, 35, 1, N},
    {"Rig Flanger", 0, 100, 10, 1, N},
    {"Rig Flanger Feedback Left", 0, 100, 25, 1, N},
    {"Rig Flanger Feedback Right", 0, 100, 60, 1, N},
    {"Rig Flanger Frequency", 0, 100, 0, 1, N},
    {"Rig Flanger LFO Type", 0, 100, 22, 1, N},
    {"Pitch Bender Behaviour", 0, 1, 1, 1, Y},
    {"Picking Behaviour", 0, 3, 0, 1, Y},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Damping Force", 0, 100, 100, 1, Y},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Reserved Unused", 0, 100, 0, 1, N},
    {"Selected Pickup", 0, 5, 0, 1, N},
    {"Selected Instrument", 0, 20, 0, 1, N},
    {"Pinch Harmonic Default", 0, 100, 1, 1, N},
    {"Pinch Harmonic Second", 0, 100, 0, 1, N},
    {"Pinch Harmonic Third", 0, 100, 0, 1, N},
    {"Pinch Harmonic Fifth", 0, 100, 0, 1, N},
    {"Pinch Harmonic Seventh", 0, 100, 0, 1, N},
    {"Pinch Harmonic Octave", 0, 100, 0, 1, N},
};

// target is the settings index this controller parameter drives, and factory_cc is the default
// value of that controller parameter.
struct cc_row {
  const char* name;
  int target;
  int factory_cc;
};

// Parameters 81-156.
const cc_row kControllerRows[] = {
    {"MIDI CC: Polyphony", 0, 20},          {"MIDI CC: Volume Control", 1, 16},
    {"MIDI CC: Pickup Control", 2, 0},      {"MIDI CC: Mic Control", 3, 0},
    {"MIDI CC: Neck Position 5", 4, 0},     {"MIDI CC: Neck Position 4", 5, 0},
    {"MIDI CC: Neck Position 3", 6, 0},     {"MIDI CC: Neck Position 2", 7, 0},
    {"MIDI CC: Neck Position 1", 8, 0},     {"MIDI CC: Note Attack", 9, 14},
    {"MIDI CC: Attack Header", 10, 0},      {"MIDI CC: Note Detune", 11, 15},
    {"MIDI CC: Fine Tune", 12, 28},         {"MIDI CC: Pitch Interval", 13, 19},
    {"MIDI CC: Min Harmonic Mix", 14, 17},  {"MIDI CC: Max Harmonic Mix", 15, 18},
    {"MIDI CC: Mute Behavior", 16, 31},     {"MIDI CC: Reversed Sustain", 17, 0},
    {"MIDI CC: Bend Last Notes", 18, 23},   {"MIDI CC: Mod Last Notes", 19, 24},
    {"MIDI CC: Extrapolated Notes", 20, 0}, {"MIDI CC: Gain", 21, 25},
    {"MIDI CC: Velocity Map 0", 22, 0},     {"MIDI CC: Velocity Map 1", 23, 0},
    {"MIDI CC: Velocity Map 2", 24, 0},     {"MIDI CC: Velocity Map 3", 25, 0},
    {"MIDI CC: Velocity Map 4", 26, 0},     {"MIDI CC: Velocity Map 5", 27, 0},
    {"MIDI CC: Velocity Map 6", 28, 0},     {"MIDI CC: Velocity Map 7", 29, 0},
    {"MIDI CC: Velocity Map 8", 30, 0},     {"MIDI CC: Velocity Map 9", 31, 0},
    {"MIDI CC: UI Preset", 32, 0},          {"MIDI CC: Velocity Preset", 33, 0},
    {"MIDI CC: Neck Preset", 34, 0},        {"MIDI CC: Performace Mode", 35, 0},
    {"MIDI CC: Use Short Samples", 38, 0},  {"MIDI CC: Rig Volume", 39, 0},
    {"MIDI CC: Rig Drive", 40, 0},          {"MIDI CC: Rig Dist", 41, 0},
    {"MIDI CC: Rig Level", 42, 0},          {"MIDI CC: Rig Gain", 43, 0},
    {"MIDI CC: Rig EQ Low 1", 44, 0},       {"MIDI CC: Rig EQ Low 2", 45, 0},
    {"MIDI CC: Rig EQ Low 3", 46, 0},       {"MIDI CC: Rig EQ Mid 1", 47, 0},
    {"MIDI CC: Rig EQ Mid 2", 48, 0},       {"MIDI CC: Rig EQ Mid 3", 49, 0},
    {"MIDI CC: Rig EQ High 1", 50, 0},      {"MIDI CC: Rig EQ High 2", 51, 0},
    {"MIDI CC: Rig EQ High 3", 52, 0},      {"MIDI CC: Rig Delay", 53, 0},
    {"MIDI CC: Rig Delay Time", 54, 0},     {"MIDI CC: Rig Delay Type", 55, 0},
    {"MIDI CC: Rig Flange", 56, 0},         {"MIDI CC: Rig Feedback Left", 57, 0},
    {"MIDI CC: Rig Feedback Right", 58, 0}, {"MIDI CC: Rig Frequency", 59, 0},
    {"MIDI CC: Rig LFO Type", 60, 0},       {"MIDI CC: Pitch Behaviour", 61, 26},
    {"MIDI CC: Picking", 62, 27},           {"MIDI CC: Damping", 65, 0},
    {"MIDI CC: Reserved", 66, 0},           {"MIDI CC: Reserved", 67, 0},
    {"MIDI CC: Reserved", 68, 0},           {"MIDI CC: Reserved", 69, 0},
    {"MIDI CC: Reserved", 70, 0},           {"MIDI CC: Reserved", 71, 0},
    {"MIDI CC: Reserved", 72, 0},           {"MIDI CC: Harmonic Default", 75, 0},
    {"MIDI CC: Harmonic Second", 76, 0},    {"MIDI CC: Harmonic Third", 77, 0},
    {"MIDI CC: Harmonic Fifth", 78, 0},     {"MIDI CC: Harmonic Seventh", 79, 0},
    {"MIDI CC: Harmonic Octave", 80, 0},    {"MIDI CC: Link wheels", 37, 0},
};

// Builds all 275 expected rows in index order: the 81 settings, then the 76 controller rows (range
// 0..200, step 1, not automatable), then 118 proxies "PAR 2" to "PAR 119" (range 0..200, default
// 0).
std::vector<row> expected_table() {
  // row holds only const char*, so the proxy strings must outlive the returned vector; making them
  // static keeps them alive.
  static std::vector<std::string> proxy_names;  // keeps the c_str()s alive
  std::vector<row> t(std::begin(kSettings), std::end(kSettings));
  // A controller parameter defaults to its factory controller number.
  for (const cc_row& c : kControllerRows) t.push_back({c.name, 0, 200, double(c.factory_cc), 1, N});
  // The names are filled only on the first call, so later calls neither append duplicates nor grow
  // the vector, which could move the strings and invalidate pointers handed out earlier.
  if (proxy_names.empty())
    for (int n = 2; n <= 119; ++n) proxy_names.push_back("PAR " + std::to_string(n));
  for (const std::string& s : proxy_names) t.push_back({s.c_str(), 0, 200, 0, 1, N});
  return t;
}

// Compares each index three ways: the expected row, the table entry from parameter_def, and the
// kit's IParam after init_parameters.
TEST(ParameterTable, EveryRowMatchesTheTableAndTheKitObjects) {
  const std::vector<row> want = expected_table();
  // The total is 81 + 76 + 118 = 275, and kNumParams must agree with it.
  ASSERT_EQ(want.size(), 275u);
  ASSERT_EQ(kNumParams, 275);

  bare_plug plug;
  init_parameters(plug);
  ASSERT_EQ(plug.NParams(), kNumParams);

  int automatable = 0;
  for (int i = 0; i < kNumParams; ++i) {
    // Tags every failure inside this iteration with its parameter index.
    SCOPED_TRACE("parameter " + std::to_string(i));
    const row& w = want[static_cast<size_t>(i)];
    const param_def& d = parameter_def(i);
    EXPECT_EQ(d.name, w.name);
    EXPECT_EQ(d.min, w.min);
    EXPECT_EQ(d.max, w.max);
    // Exact equality on doubles is intended: both sides come from the same literals, for example
    // 80.1 for "Rig EQ Low 1".
    EXPECT_EQ(d.def, w.def);
    EXPECT_EQ(d.step, w.step);
    EXPECT_EQ(d.automatable, w.automatable);
    if (d.automatable) ++automatable;
    // Step 0 is allowed for exactly one row, "Note Attack Header"; every other row uses step 1.
    if (d.step == 0) {
      EXPECT_EQ(d.name, "Note Attack Header");
    }

    // Every kit object is a double with an empty label, shape 1 and precision 0. Its value starts
    // at the default, and it has no normalised limits until set_harmonic_mix_limits runs.
    const IParam& p = *plug.GetParam(i);
    EXPECT_STREQ(p.GetNameForHost(), w.name);
    EXPECT_STREQ(p.GetLabelForHost(), "");
    EXPECT_EQ(p.Type(), IParam::kTypeDouble);
    EXPECT_EQ(p.GetMin(), w.min);
    EXPECT_EQ(p.GetMax(), w.max);
    EXPECT_EQ(p.GetDefault(), w.def);
    EXPECT_EQ(p.Value(), w.def);
    EXPECT_EQ(p.GetStep(), w.step);
    EXPECT_EQ(p.GetShape(), 1.0);
    EXPECT_EQ(p.GetPrecision(), 0);
    EXPECT_EQ(p.GetCanAutomate(), w.automatable);
    EXPECT_FALSE(p.LimitsEnabled());
  }
  // All 27 automatable rows lie in 0-80: Polyphony, Volume Control, Mic Control, the tuning and
  // harmonic settings, Mute Notes, Gain, the ten velocity-map points, Performance Mode, the two
  // behaviours and Damping Force. Every controller and proxy row is N.
  EXPECT_EQ(automatable, 27);

  EXPECT_EQ(parameter_def(kFirstLearnProxy).name, "PAR 2");
  EXPECT_EQ(parameter_def(kLastLearnProxy).name, "PAR 119");
  // Checks that the proxy range does not reach one step past either end, so neither a "PAR 1" nor
  // a "PAR 120" appears inside it.
  for (int i = kFirstLearnProxy; i <= kLastLearnProxy; ++i) {
    EXPECT_NE(parameter_def(i).name, "PAR 1");
    EXPECT_NE(parameter_def(i).name, "PAR 120");
  }
}

// Checks that each controller parameter (81-156) maps to its target and back, and carries its
// factory default.
TEST(ParameterTable, ControllerParametersNameTheirTargets) {
  for (int i = kFirstCCParam; i <= kLastCCParam; ++i) {
    // Row i - kFirstCCParam of kControllerRows must describe parameter i, so the array order must
    // match the table order.
    const cc_row& c = kControllerRows[i - kFirstCCParam];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cc_param_target(i), c.target);
    // cc_param_of_target must be the exact inverse of cc_param_target for every controller
    // parameter.
    EXPECT_EQ(cc_param_of_target(c.target), i);
    EXPECT_EQ(factory_cc_number(i), c.factory_cc);
  }

  // Spot checks with literal indexes. Targets skip 36 and 37 between 116 and 117, and 37 reappears
  // at 156, the last row. Indexes outside 81-156 (80, 157, 0, -1, 275) give target -1 and factory
  // 0.
  struct {
    int index, target, factory_cc;
  } const spots[] = {
      {81, 0, 20},  {82, 1, 16},   {83, 2, 0},    {116, 35, 0}, {117, 38, 0},
      {139, 60, 0}, {140, 61, 26}, {141, 62, 27}, {142, 65, 0}, {156, 37, 0},
      {80, -1, 0},  {157, -1, 0},  {0, -1, 0},    {-1, -1, 0},  {275, -1, 0},
  };
  for (const auto& s : spots) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(cc_param_target(s.index), s.target);
    EXPECT_EQ(factory_cc_number(s.index), s.factory_cc);
  }

  // Settings without a controller parameter, and indexes that are no setting at all.
  for (int target : {36, 63, 64, 73, 74, 81, 157, -1}) EXPECT_EQ(cc_param_of_target(target), -1) << target;
}

TEST(ParameterTable, NormalisedSetsHonourTheHarmonicMixLimits) {
  bare_plug plug;
  init_parameters(plug);
  // Enables normalised limits on exactly two parameters: Min Harmonic Mix 0..0.85 and Max Harmonic
  // Mix 0.15..1. On a 0..100 range these are 85 and 15 in plain units.
  set_harmonic_mix_limits(plug);

  const IParam& min_mix = *plug.GetParam(kMinHarmonicMix);
  const IParam& max_mix = *plug.GetParam(kMaxHarmonicMix);
  EXPECT_TRUE(min_mix.LimitsEnabled());
  EXPECT_EQ(min_mix.NormalizedLower(), 0.0);
  EXPECT_EQ(min_mix.NormalizedUpper(), 0.85);
  EXPECT_TRUE(max_mix.LimitsEnabled());
  EXPECT_EQ(max_mix.NormalizedLower(), 0.15);
  EXPECT_EQ(max_mix.NormalizedUpper(), 1.0);
  // All other parameters stay without limits.
  for (int i = 0; i < kNumParams; ++i) {
    if (i != kMinHarmonicMix && i != kMaxHarmonicMix) {
      EXPECT_FALSE(plug.GetParam(i)->LimitsEnabled()) << i;
    }
  }

  enum op { normalised, plain };
  struct {
    const char* what;
    int index;
    op how;
    double in;
    double want;
  } const cases[] = {
      {"above the upper limit is ignored", kMinHarmonicMix, normalised, 0.9, 0},
      {"the upper limit itself is taken", kMinHarmonicMix, normalised, 0.85, 85},
      {"below the lower limit is ignored", kMaxHarmonicMix, normalised, 0.1, 100},
      {"the lower limit itself is taken", kMaxHarmonicMix, normalised, 0.15, 15},
      {"a plain set only clamps to the range", kMinHarmonicMix, plain, 100, 100},
      {"a plain set above the range clamps", kMaxHarmonicMix, plain, 250, 100},
      {"no rounding to the step", kPolyphony, normalised, 0.5, 32.5},
      {"step 0 keeps the range 0..1", kNoteAttackHeader, normalised, 1.0, 1},
      {"negative minimum", kFineTune, normalised, 0.25, -25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh plug per case keeps values set by earlier cases from affecting the result.
    bare_plug fresh;
    init_parameters(fresh);
    set_harmonic_mix_limits(fresh);
    IParam& p = *fresh.GetParam(c.index);
    if (c.how == normalised)
      p.SetNormalized(c.in);
    else
      p.Set(c.in);
    EXPECT_DOUBLE_EQ(p.Value(), c.want);
  }

  // Enabling the limits leaves the header's maximum of 1 and precision of 0 as they were.
  const IParam& header = *plug.GetParam(kNoteAttackHeader);
  EXPECT_EQ(header.GetMax(), 1.0);
  EXPECT_EQ(header.GetPrecision(), 0);

  // The normalised value maps back onto what was set, for every parameter.
  for (double x : {0.0, 0.15, 0.5, 0.85, 1.0}) {
    // These plugs get no harmonic limits, so 0.0 and 1.0 are accepted on every parameter and each
    // one must round-trip within 1e-12.
    bare_plug fresh;
    init_parameters(fresh);
    for (int i = 0; i < kNumParams; ++i) {
      IParam& p = *fresh.GetParam(i);
      p.SetNormalized(x);
      EXPECT_NEAR(p.GetNormalized(), x, 1e-12) << "parameter " << i << " at " << x;
    }
  }
}

}  // namespace
