/*
 * Builds, on first use, the list of all 275 parameters in index order: each row has a name, range,
 * default, step and automatable flag. A second table, kCCRows, describes the controller parameters
 * 81-156: the parameter each one controls, its factory controller number, and whether a change
 * re-assigns the controller. parameter_def reads the first list, and the cc_ functions index
 * kCCRows by offset from kFirstCCParam. init_parameters copies every row into the plug's IParams,
 * and set_harmonic_mix_limits narrows two of them afterwards. The list's position is the parameter
 * index, so inserting or dropping a row shifts every later index.
 */
#include "parameter_table.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IPlugBase.h"

namespace {

// Row i describes parameter kFirstCCParam + i; target is the parameter 0-80 whose controller
// number it holds, and factory_cc of 0 means no factory assignment.
struct cc_row {
  const char* name;
  int target;
  int factory_cc;
  bool assigns = false;  // a change re-assigns the controller to the target
};

constexpr bool kAssigns = true;

// Rows 81-156 in index order. 36, 63, 64, 73 and 74 have no controller parameter, and the
// one for 37 sits last, after 38-80.
constexpr cc_row kCCRows[kLastCCParam - kFirstCCParam + 1] = {
    {"MIDI CC: Polyphony", 0, 20, kAssigns},
    {"MIDI CC: Volume Control", 1, 16, kAssigns},
    {"MIDI CC: Pickup Control", 2, 0},
    {"MIDI CC: Mic Control", 3, 0},
    {"MIDI CC: Neck Position 5", 4, 0},
    {"MIDI CC: Neck Position 4", 5, 0},
    {"MIDI CC: Neck Position 3", 6, 0},
    {"MIDI CC: Neck Position 2", 7, 0},
    {"MIDI CC: Neck Position 1", 8, 0},
    {"MIDI CC: Note Attack", 9, 14, kAssigns},
    {"MIDI CC: Attack Header", 10, 0},
    {"MIDI CC: Note Detune", 11, 15, kAssigns},
    {"MIDI CC: Fine Tune", 12, 28, kAssigns},
    {"MIDI CC: Pitch Interval", 13, 19, kAssigns},
    {"MIDI CC: Min Harmonic Mix", 14, 17, kAssigns},
    {"MIDI CC: Max Harmonic Mix", 15, 18, kAssigns},
    {"MIDI CC: Mute Behavior", 16, 31},
    {"MIDI CC: Reversed Sustain", 17, 0, kAssigns},
    {"MIDI CC: Bend Last Notes", 18, 23, kAssigns},
    {"MIDI CC: Mod Last Notes", 19, 24, kAssigns},
    {"MIDI CC: Extrapolated Notes", 20, 0},
    {"MIDI CC: Gain", 21, 25, kAssigns},
    {"MIDI CC: Velocity Map 0", 22, 0},
    {"MIDI CC: Velocity Map 1", 23, 0},
    {"MIDI CC: Velocity Map 2", 24, 0},
    {"MIDI CC: Velocity Map 3", 25, 0},
    {"MIDI CC: Velocity Map 4", 26, 0},
    {"MIDI CC: Velocity Map 5", 27, 0},
    {"MIDI CC: Velocity Map 6", 28, 0},
    {"MIDI CC: Velocity Map 7", 29, 0},
    {"MIDI CC: Velocity Map 8", 30, 0},
    {"MIDI CC: Velocity Map 9", 31, 0},
    {"MIDI CC: UI Preset", 32, 0, kAssigns},
    {"MIDI CC: Velocity Preset", 33, 0, kAssigns},
    {"MIDI CC: Neck Preset", 34, 0},
    {"MIDI CC: Performace Mode", 35, 0},
    {"MIDI CC: Use Short Samples", 38, 0},
    {"MIDI CC: Rig Volume", 39, 0},
    {"MIDI CC: Rig Drive", 40, 0},
    {"MIDI CC: Rig Dist", 41, 0},
    {"MIDI CC: Rig Level", 42, 0},
    {"MIDI CC: Rig Gain", 43, 0},
    {"MIDI CC: Rig EQ Low 1", 44, 0},
    {"MIDI CC: Rig EQ Low 2", 45, 0},
    {"MIDI CC: Rig EQ Low 3", 46, 0},
    {"MIDI CC: Rig EQ Mid 1", 47, 0},
    {"MIDI CC: Rig EQ Mid 2", 48, 0},
    {"MIDI CC: Rig EQ Mid 3", 49, 0},
    {"MIDI CC: Rig EQ High 1", 50, 0},
    {"MIDI CC: Rig EQ High 2", 51, 0},
    {"MIDI CC: Rig EQ High 3", 52, 0},
    {"MIDI CC: Rig Delay", 53, 0},
    {"MIDI CC: Rig Delay Time", 54, 0},
    {"MIDI CC: Rig Delay Type", 55, 0},
    {"MIDI CC: Rig Flange", 56, 0},
    {"MIDI CC: Rig Feedback Left", 57, 0},
    {"MIDI CC: Rig Feedback Right", 58, 0},
    {"MIDI CC: Rig Frequency", 59, 0},
    {"MIDI CC: Rig LFO Type", 60, 0},
    {"MIDI CC: Pitch Behaviour", 61, 26, kAssigns},
    {"MIDI CC: Picking", 62, 27, kAssigns},
    {"MIDI CC: Damping", 65, 0, kAssigns},
    {"MIDI CC: Reserved", 66, 0, kAssigns},
    {"MIDI CC: Reserved", 67, 0, kAssigns},
    {"MIDI CC: Reserved", 68, 0, kAssigns},
    {"MIDI CC: Reserved", 69, 0, kAssigns},
    {"MIDI CC: Reserved", 70, 0, kAssigns},
    {"MIDI CC: Reserved", 71, 0, kAssigns},
    {"MIDI CC: Reserved", 72, 0, kAssigns},
    {"MIDI CC: Harmonic Default", 75, 0},
    {"MIDI CC: Harmonic Second", 76, 0},
    {"MIDI CC: Harmonic Third", 77, 0},
    {"MIDI CC: Harmonic Fifth", 78, 0},
    {"MIDI CC: Harmonic Seventh", 79, 0},
    {"MIDI CC: Harmonic Octave", 80, 0},
    {"MIDI CC: Link wheels", 37, 0},
};

// The order of the add calls is the index, so it must follow EParams exactly; table() aborts when
// the count differs from kNumParams.
std::vector<param_def> build_table() {
  std::vector<param_def> t;
  t.reserve(kNumParams);
  // Every row added this way has step 1.0; only Note Attack Header is pushed directly.
  auto add = [&](const char* name, double min, double max, double def, bool automatable) {
    t.push_back({name, min, max, def, 1.0, automatable});
  };
  // The sign of step picks the loop test; k counts the rows made so far and indexes defs. For
  // example, 5 to 1 with step -1 gives "Neck Play Position 5" down to "... 1", in that order.
  auto add_n = [&](const char* stem, int from, int to, int step, double max, const double* defs,
                   bool automatable) {
    char name[64];
    for (int i = from, k = 0; step > 0 ? i <= to : i >= to; i += step, ++k) {
      std::snprintf(name, sizeof name, "%s%d", stem, i);
      // With null defs every default is 0; otherwise defs needs one value per number in the range,
      // which is 10 for the velocity map.
      add(name, 0, max, defs ? defs[k] : 0, automatable);
    }
  };

  add("Polyphony", 1, 64, 64, true);
  add("Volume Control", 0, 100, 50, true);
  add("Pickup Control", 0, 100, 0, false);
  add("Mic Control", 0, 100, 0, true);
  // Fills indexes 4-8 with kNeckPosition5 first, matching the enum.
  add_n("Neck Play Position ", 5, 1, -1, 8, nullptr, false);
  add("Note Attack", 0, 100, 20, true);
  // The one row with step 0.
  t.push_back({"Note Attack Header", 0, 1, 0, 0.0, false});
  add("Note Detune", 0, 100, 10, true);
  add("Fine Tune", -50, 50, 0, true);
  add("Pitch Bender Interval", 1, 12, 2, true);
  add("Min Harmonic Mix", 0, 100, 0, true);
  add("Max Harmonic Mix", 0, 100, 100, true);
  add("Mute Behavior", 0, 2, 0, false);
  add("Mute Notes", 0, 1, 0, true);
  add("Pitch Bend Last Notes", 1, 5, 1, true);
  add("Mod Last Notes", 1, 5, 1, true);
  add("Play Extrapolated Notes", 0, 1, 1, false);
  add("Gain", 0, 100, 50, true);
  // These are the 0-100 forms of the map that SetEngineStartingSettings gives the engine (0.12 ...
  // 1).
  static constexpr double kVelocityDefaults[10] = {12, 14, 18, 22, 32, 64, 80, 88, 90, 100};
  add_n("Velocity Map ", 0, 9, 1, 100, kVelocityDefaults, true);
  add("UI Preset", 0, 13, 13, false);
  add("Velocity Preset", 0, 7, 3, false);
  add("Neck Preset", 0, 3, 1, false);
  add("Performance Mode", 0, 1, 0, true);
  add("Play Demo Song", 0, 1, 0, false);
  add("Link MOD wheel and PitchBend", 0, 1, 0, false);
  add("Shorter Samples (loads faster)", 0, 1, 0, false);

  static constexpr struct {
    const char* name;
    double def;
  } kRig[] = {
      {"Rig Volume", 80},
      {"Rig Drive", 0},
      {"Rig Distortion", 0},
      {"Rig Drive Level", 50},
      {"Rig Gain", 50},
      {"Rig EQ Low 1", 80.1},
      {"Rig EQ Low 2", 70.1},
      {"Rig EQ Low 3", 51.1},
      {"Rig EQ Mid 1", 60.1},
      {"Rig EQ Mid 2", 50.1},
      {"Rig EQ Mid 3", 59.1},
      {"Rig EQ High 1", 40.1},
      {"Rig EQ High 2", 76.1},
      {"Rig EQ High 3", 85.1},
      {"Rig Delay", 30},
      {"Rig Delay Time", 100},
      {"Rig Delay Type", 35},
      {"Rig Flanger", 10},
      {"Rig Flanger Feedback Left", 25},
      {"Rig Flanger Feedback Right", 60},
      {"Rig Flanger Frequency", 0},
      {"Rig Flanger LFO Type", 22},
  };
  // Twenty-two rows, indexes 39-60, which is kRigFirst to kRigLast.
  for (const auto& r : kRig) add(r.name, 0, 100, r.def, false);

  add("Pitch Bender Behaviour", 0, 1, 1, true);
  add("Picking Behaviour", 0, 3, 0, true);
  // Indexes 63 and 64; Damping Force must stay at 65.
  add("Reserved Unused", 0, 100, 0, false);
  add("Reserved Unused", 0, 100, 0, false);
  add("Damping Force", 0, 100, 100, true);
  // Seven rows, 66-72.
  for (int i = 66; i <= 72; ++i) add("Reserved Unused", 0, 100, 0, false);
  // 73 and 74 have no controller parameter in kCCRows.
  add("Selected Pickup", 0, 5, 0, false);
  add("Selected Instrument", 0, 20, 0, false);
  add("Pinch Harmonic Default", 0, 100, 1, false);
  // The temporary std::string lives until add returns, and the row keeps its own copy of the name.
  for (const char* n : {"Second", "Third", "Fifth", "Seventh", "Octave"})
    add((std::string("Pinch Harmonic ") + n).c_str(), 0, 100, 0, false);

  // A controller parameter starts at its factory controller number.
  for (const cc_row& r : kCCRows) add(r.name, 0, 200, r.factory_cc, false);

  // The longest name, "PAR 119", fits with room to spare.
  char name[16];
  for (int i = kFirstLearnProxy; i <= kLastLearnProxy; ++i) {
    // Names carry the controller number, not the index: 157 - 155 gives "PAR 2", and 274 gives
    // "PAR 119".
    std::snprintf(name, sizeof name, "PAR %d", i - kLearnProxyOffset);
    add(name, 0, 200, 0, false);
  }
  // 81 plain rows, 76 controller rows and 118 learn proxies make 275.
  return t;
}

// Built once, in the first call; C++ serialises that initialisation across threads.
const std::vector<param_def>& table() {
  static const std::vector<param_def> t = [] {
    auto built = build_table();
    if (built.size() != static_cast<size_t>(kNumParams)) std::abort();
    return built;
  }();
  return t;
}

// Guards every kCCRows lookup below, since the rows exist only for 81-156.
bool is_cc_param(int index) { return index >= kFirstCCParam && index <= kLastCCParam; }

}  // namespace

// at throws std::out_of_range outside 0-274; a negative index becomes a huge size_t and throws
// too.
const param_def& parameter_def(int index) { return table().at(static_cast<size_t>(index)); }

// Example: 81 reads row 0, target 0 (Polyphony); 156 reads the last row, target 37.
int cc_param_target(int cc_param_index) {
  return is_cc_param(cc_param_index) ? kCCRows[cc_param_index - kFirstCCParam].target : -1;
}

// A linear scan over the 76 rows. Targets 36, 63, 64, 73 and 74 have no row and give -1, as does
// anything outside 0-80. Example: 37 gives 156.
int cc_param_of_target(int target) {
  for (int i = kFirstCCParam; i <= kLastCCParam; ++i)
    if (kCCRows[i - kFirstCCParam].target == target) return i;
  return -1;
}

// Example: 81 has kAssigns and gives 0, while 97 (Mute Behavior, target 16) lacks it and gives -1.
int cc_assignment_target(int cc_param_index) {
  return is_cc_param(cc_param_index) && kCCRows[cc_param_index - kFirstCCParam].assigns
             ? kCCRows[cc_param_index - kFirstCCParam].target
             : -1;
}

// Example: 81 gives 20; rows without a factory assignment, and indexes outside 81-156, give 0.
int factory_cc_number(int cc_param_index) {
  return is_cc_param(cc_param_index) ? kCCRows[cc_param_index - kFirstCCParam].factory_cc : 0;
}

// Indexes the plug has no IParam for are skipped; each one present gets the table's name, range,
// default and step, no label or group, and shape 1.0.
void init_parameters(IPlugBase& plug) {
  for (int i = 0; i < kNumParams; ++i) {
    IParam* p = plug.GetParam(i);
    if (!p) continue;
    const param_def& d = parameter_def(i);
    p->InitDouble(d.name.c_str(), d.def, d.min, d.max, d.step, "", "", 1.0);
    // Only clears the flag; automatable rows keep what InitDouble leaves.
    if (!d.automatable) p->SetCanAutomate(false);
  }
  // Set explicitly even though new parameters start automatable.
  if (IParam* p = plug.GetParam(kDampingForce)) p->SetCanAutomate(true);
}

// With the 0-100 range and shape 1 that init_parameters sets, the minimum is held to 0-85 and the
// maximum to 15-100. That leaves room for the 15-point gap that AcceptParamChange requires.
void set_harmonic_mix_limits(IPlugBase& plug) {
  if (IParam* p = plug.GetParam(kMinHarmonicMix)) p->SetNormalizedLimits(0.0, 0.85, true);
  if (IParam* p = plug.GetParam(kMaxHarmonicMix)) p->SetNormalizedLimits(0.15, 1.0, true);
}
