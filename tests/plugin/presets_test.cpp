// Factory presets, preset restore and the state chunk of the plug-in class.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "identity.h"
#include "parameter_table.h"
#include "plugin_fixture.h"

namespace {

// The value a chunk holds for a parameter that a preset leaves alone. A restore or unserialize
// that reads exactly this value keeps the parameter's current value, as the tests below expect.
// All comparisons against it use ==, so it must match bit for bit.
constexpr double kMarker = 9.999e-8;
// Pins the marker's exact bit pattern, so the bytes le_bytes writes and the bytes in the plug-in's
// chunks agree to the last bit. The edge case "just above the marker" differs from it and is taken
// as a real value.
static_assert(std::bit_cast<uint64_t>(kMarker) == 0x3E7AD742AEBDA37Dull);

// One row of the factory table: param indexes the 275 values of a chunk, and values[p] is its
// value in preset p.
struct preset_row {
  int param;
  double values[13];
};

// The factory table, one row per named parameter, columns are presets 0 to 12.
const preset_row kFactoryTable[] = {
    {0, {6, 1, 64, 3, 6, 6, 6, 6, 64, 64, 1, 64, 2}},
    {1, {75, 90, 90, 50, 60, 90, 75, 75, 100, 60, 100, 100, 90}},
    {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {4, {0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 1, 0}},
    {5, {0, 1, 0, 1, 0, 0, 0, 0, 8, 0, 1, 1, 0}},
    {6, {0, 2, 0, 1, 0, 0, 0, 0, 8, 0, 2, 5, 0}},
    {7, {0, 3, 0, 1, 0, 0, 0, 0, 8, 0, 3, 5, 0}},
    {8, {0, 6, 0, 0, 0, 0, 0, 0, 8, 0, 6, 5, 0}},
    {9, {25, 100, 10, 25, 40, 0, 10, 10, 5, 0, 100, 15, 0}},
    {11, {10, 10, 0, 7, 3, 10, 0, 5, 15, 5, 10, 20, 20}},
    {13, {2, 2, 1, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2}},
    {14, {20, 0, 15, 0, 0, 20, 20, 0, 0, 0, 0, 0, 40}},
    {15, {100, 100, 40, 100, 15, 55, 100, 100, 100, 40, 100, 100, 100}},
    {18, {1, 5, 1, 1, 5, 1, 1, 1, 5, 1, 5, 5, 1}},
    {19, {1, 5, 1, 1, 5, 1, 1, 1, 5, 1, 5, 5, 5}},
    {20, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {32, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.1}},
    {34, {1, 1, 0, 3, 1, 1, 1, 0, 1, 1, 0, 1, 1}},
    {35, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {39, {0, 10.1, 21.1, 1.1, 80, 7.1, 15.1, 15.1, 85.1, 60.1, 15.1, 75.1, 5.1}},
    {40, {0, 50.1, 1.1, 78.1, 0, 50.1, 50.1, 86.1, 0, 50.1, 100, 0, 69.1}},
    {41, {0, 1.1, 40.1, 27.1, 0, 50.1, 30.1, 3.1, 0, 1.1, 1.1, 0, 7.1}},
    {42, {50.1, 83.1, 100, 73.1, 50, 80.1, 81.1, 80.1, 50.1, 48.1, 80.1, 50.1, 84.1}},
    {43, {50.1, 100, 100, 60.1, 50, 80.1, 68.1, 80.1, 50.1, 42.1, 20.1, 50.1, 100}},
    {44, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {49, {70.1, 45.1, 70.1, 68.1, 59.1, 53.1, 42.1, 40.1, 70.1, 52.1, 71.1, 70.1, 77.1}},
    {50, {46.1, 56.1, 57.1, 60.1, 40.1, 60.1, 63.1, 50.1, 56.1, 32.1, 70.1, 56.1, 42.1}},
    {51, {80.1, 70.1, 80.1, 83.1, 76.1, 72.1, 70.1, 75.1, 70.1, 75.1, 64.1, 74.1, 75.1}},
    {52, {80.1, 75.1, 80.1, 83.1, 85.1, 78.1, 71.1, 70.1, 80.1, 70.1, 64.1, 70.1, 75.1}},
    {53, {20.1, 0, 36.1, 17, 30, 0, 18.1, 39.1, 26.1, 19, 48.1, 17.1, 0}},
    {54, {52.1, 100.1, 100.1, 100.1, 100, 100.1, 100.1, 100.1, 87.1, 100, 100.1, 98.1, 100.1}},
    {55, {0, 45.1, 45.1, 45.1, 35, 45.1, 45.1, 45.1, 1.1, 4.1, 27.1, 0, 45.1}},
    {56, {35.1, 0, 1.1, 0, 10, 24.1, 0, 9, 20.1, 0, 18.1, 25.1, 25.1}},
    {57, {20.1, 52.1, 69.1, 25.1, 25, 25.1, 25.1, 23.1, 20.1, 20.1, 21.1, 19.1, 16.1}},
    {58, {50.1, 36.1, 64.1, 69.1, 60, 69.1, 63.1, 48.1, 77.1, 77.1, 82.1, 13.1, 77.1}},
    {59, {10, 0, 10.1, 0, 0, 0, 0, 0, 20.1, 16.1, 12.1, 100.1, 20.1}},
    {60, {22.1, 30.1, 22.1, 30.1, 22, 30.1, 30.1, 0, 22.1, 22.1, 30.1, 30.1, 30.1}},
    {75, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    {77, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {78, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {79, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {80, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Thirteen factory names, then the custom entry at index 13. GetPresetName and the preset's mName
// must both return each of them.
const char* const kNames[14] = {
    "[00] STRONG FLAVOUR",  "[01] FIVE CUPS AND GO",     "[02] WHITE TEA",     "[03] WAKE UP CALL",
    "[04] EVENING CUP OF TEA", "[05] AGED AND RUSTY",    "[06] KEEP IT CLASSY", "[07] BETTER THAN CAFE",
    "[08] TEA O'CLOCK",     "[09] MIXED BUT STILL GOOD", "[10] DRINK IT SOLO", "[11] TEA FOR TWO",
    "[12] DARK EARL",       "<CUSTOM PRESET>",
};

// The 275 values a preset holds: the marker wherever it names nothing.
std::vector<double> preset_values(int preset) {
  // Every slot starts as the marker, and only the table's rows overwrite theirs. kNumParams
  // doubles at 8 bytes each give the 2200-byte chunks checked below.
  std::vector<double> v(kNumParams, kMarker);
  // Preset 13 is the custom entry: its chunk names only "UI Preset", with the value 13.
  if (preset == 13) {
    v[kUIPreset] = 13;
  } else {
    // preset must be 0 to 12 here, since values has 13 columns.
    for (const preset_row& r : kFactoryTable) v[static_cast<size_t>(r.param)] = r.values[preset];
  }
  return v;
}

// Little-endian doubles written byte by byte, so the layout does not lean on the kit's writer.
std::vector<uint8_t> le_bytes(const std::vector<double>& values) {
  std::vector<uint8_t> out;
  for (double d : values) {
    // Byte b is bits >> 8b, lowest byte first: 1.0 (0x3FF0000000000000) gives six zero bytes, then
    // 0xF0, then 0x3F.
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    for (int b = 0; b < 8; ++b) out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  return out;
}

// Wraps le_bytes in a ByteChunk so a state built by hand can be fed to UnserializeState.
ByteChunk chunk_of(const std::vector<double>& values) {
  ByteChunk c;
  const std::vector<uint8_t> bytes = le_bytes(values);
  c.PutBytes(bytes.data(), bytes.size());
  return c;
}

// Copies Size() bytes from GetBytes() so that whole chunks compare with ==.
std::vector<uint8_t> bytes_of(const ByteChunk& c) { return {c.GetBytes(), c.GetBytes() + c.Size()}; }

std::vector<double> values_of(varnix& plug) {
  std::vector<double> v;
  // Reads every parameter's current value in index order, as one snapshot of the whole state.
  for (int i = 0; i < plug.NParams(); ++i) v.push_back(plug.GetParam(i)->Value());
  return v;
}

void set_param(varnix& plug, int idx, double value) {
  plug.GetParam(idx)->Set(value);
  // OnParamChange updates what the plug-in derives from a parameter. The tests check this right
  // after set_param, for example gain becomes 0.77 after kGain is set to 77.
  plug.OnParamChange(idx);
}

int program_changes(const varnix& plug) {
  // Counts only program_change events. Callers clear events first, so the count covers a single
  // restore.
  return static_cast<int>(std::count_if(plug.events.begin(), plug.events.end(), [](const auto& e) {
    return e.what == IPlugRecording::event::program_change;
  }));
}

std::vector<double> render(varnix& plug, int frames = 512) {
  std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  double* outs[2] = {left.data(), right.data()};
  // Input buffers are null; the sound comes from MIDI alone.
  plug.ProcessDoubleReplacing(nullptr, outs, frames);
  // Returns left followed by right, 2 * frames values, so one == compares both channels.
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

}  // namespace

TEST_F(PluginTest, FactoryPresetChunksAndNamesMatchTheTable) {
  auto plug = Make();
  ASSERT_EQ(plug->NPresets(), 14);
  // 43 rows, one per parameter that the factory presets name.
  ASSERT_EQ(std::size(kFactoryTable), 43u);
  for (int p = 0; p < 14; ++p) {
    SCOPED_TRACE(p);
    const IPlugBase::IPreset* preset = plug->GetPreset(p);
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(preset->mInitialized);
    EXPECT_EQ(preset->mName, kNames[p]);
    EXPECT_STREQ(plug->GetPresetName(p), kNames[p]);
    // 2200 bytes is 275 doubles of 8 bytes.
    EXPECT_EQ(preset->mChunk.Size(), 2200);
    // The whole chunk must equal the one built independently from the table.
    EXPECT_EQ(bytes_of(preset->mChunk), le_bytes(preset_values(p)));
  }
}

TEST_F(PluginTest, PresetRestoreCases) {
  // Each case runs before on a fresh instance, restores index, and expects RestorePreset to return
  // restored. Then check runs, if it is set.
  struct restore_case {
    const char* what;
    std::function<void(varnix&)> before;
    int index;
    bool restored;
    std::function<void(varnix&, const std::vector<double>& prior)> check;
  };
  const restore_case cases[] = {
      {"the current preset right after construction", [](varnix&) {}, 13, false, nullptr},
      {"the same factory preset twice",
       [](varnix& p) {
         ASSERT_TRUE(p.RestorePreset(4));
         // Restoring the preset that is already current does nothing, so 33 stays.
         set_param(p, kVolumeControl, 33);  // a reload would put 60 back
       },
       4, false, nullptr},
      {"the custom preset loads nothing",
       [](varnix& p) { ASSERT_TRUE(p.RestorePreset(5)); }, 13, true,
       [](varnix& p, const std::vector<double>& prior) {
         // Only "UI Preset" follows: the editor's preset list hands the custom entry back.
         std::vector<double> expected = prior;
         // After restoring the custom preset, every value but "UI Preset" stays as it was before.
         expected[kUIPreset] = 13;
         EXPECT_EQ(values_of(p), expected);
         // preset_global follows the UI Preset value.
         EXPECT_EQ(p.preset_global, 13);
       }},
      {"a value above the maximum becomes the maximum", [](varnix&) {}, 1, true,
       [](varnix& p, const std::vector<double>&) { EXPECT_EQ(p.GetParam(kRigDelayTime)->Value(), 100); }},
      {"unnamed parameters keep their values",
       [](varnix& p) {
         set_param(p, kRigEQLow2, 33);
         set_param(p, kGain, 77);
       },
       2, true,
       [](varnix& p, const std::vector<double>&) {
         EXPECT_EQ(p.GetParam(kRigEQLow2)->Value(), 33);
         EXPECT_EQ(p.GetParam(kGain)->Value(), 77);
         // gain is the parameter divided by 100: 77 gives 0.77.
         EXPECT_EQ(p.gain, 0.77);
       }},
      {"a fractional UI Preset acts as its whole number", [](varnix&) {}, 12, true,
       [](varnix& p, const std::vector<double>&) {
         // The parameter keeps the fraction stored in preset 12's chunk.
         EXPECT_EQ(p.GetParam(kUIPreset)->Value(), 12.1);
         // preset_global is the whole number 12, not 12.1.
         EXPECT_EQ(p.preset_global, 12);
       }},
  };

  for (const restore_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh instance for each case, so no case sees another's state.
    auto plug = Make();
    c.before(*plug);
    const int current_before = plug->GetCurrentPresetIdx();
    const std::vector<double> prior = values_of(*plug);
    // Clearing the events here means only the restore's own events are counted.
    plug->events.clear();

    EXPECT_EQ(plug->RestorePreset(c.index), c.restored);
    // A false return must leave the current index, every value and the event list untouched.
    if (!c.restored) {
      EXPECT_EQ(plug->GetCurrentPresetIdx(), current_before);
      EXPECT_EQ(values_of(*plug), prior);
      EXPECT_TRUE(plug->events.empty());
      continue;
    }
    EXPECT_EQ(plug->GetCurrentPresetIdx(), c.index);
    // A true return records exactly one program change.
    EXPECT_EQ(program_changes(*plug), 1);
    if (c.index < 13) {
      // A factory preset sets exactly its named parameters, limited to their ranges.
      const std::vector<double> stored = preset_values(c.index);
      for (int i = 0; i < kNumParams; ++i) {
        const IParam* param = plug->GetParam(i);
        const double s = stored[static_cast<size_t>(i)];
        // A marker slot expects the prior value. Any other slot expects the stored value clamped
        // to the parameter's range: a stored 100.1 with a maximum of 100 expects 100.
        const double expected = s == kMarker ? prior[static_cast<size_t>(i)]
                                             : std::clamp(s, param->GetMin(), param->GetMax());
        EXPECT_EQ(param->Value(), expected) << "parameter " << i;
      }
    }
    // The case's own check runs after the generic one.
    if (c.check) c.check(*plug, prior);
  }
}

TEST_F(PluginTest, StateRoundTripGivesTheSameBytesAndTheSameSound) {
  // An installed instrument makes the note below actually sound.
  InstallInstrument();
  auto first = Make();
  ASSERT_TRUE(first->RestorePreset(0));
  set_param(*first, kNoteDetune, 0);  // no random detune, so two instances sound alike
  ByteChunk saved;
  ASSERT_TRUE(first->SerializeState(saved));
  // The saved state is the same 2200 bytes as a preset chunk.
  ASSERT_EQ(saved.Size(), 2200);

  auto second = Make();
  // UnserializeState returns the position where reading ended: 0 + 2200.
  EXPECT_EQ(second->UnserializeState(saved, 0), 2200);
  ByteChunk again;
  ASSERT_TRUE(second->SerializeState(again));
  // Serializing the restored state must give the saved bytes unchanged.
  EXPECT_EQ(bytes_of(again), bytes_of(saved));

  std::vector<double> out[2];
  varnix* plugs[2] = {first.get(), second.get()};
  for (int k = 0; k < 2; ++k) {
    plugs[k]->SetSampleRate(48000);
    plugs[k]->Reset();
    // Note-on 0x90, note 40, velocity 120, at offset 10 in the block.
    IMidiMsg on(10, 0x90, 40, 120);
    plugs[k]->ProcessMidiMsg(&on);
    out[k] = render(*plugs[k]);
  }
  // The output must be audible; otherwise two silent renders would match trivially.
  EXPECT_GT(*std::max_element(out[0].begin(), out[0].end()), 0.001);
  // Equal state and no detune must give identical samples.
  EXPECT_EQ(out[0], out[1]);
}

TEST_F(PluginTest, StateRoundTripKeepsUserEditsOnAPreset) {
  auto edited = Make();
  ASSERT_TRUE(edited->RestorePreset(3));
  const std::pair<int, double> edits[] = {
      {kVolumeControl, 33}, {kGain, 61},           {kVelocityMap4, 45}, {kNeckPosition2, 4},
      {kMuteBehavior, 2},   {kPickingBehaviour, 2}, {kRigDelayTime, 42.5}, {90, 77},
  };
  // Setting parameter 90 to 77 moves Note Attack's controller to CC 77, as the next line checks.
  for (auto [idx, value] : edits) set_param(*edited, idx, value);
  ASSERT_EQ(edited->mCCMap[77], kNoteAttack);
  ByteChunk saved;
  ASSERT_TRUE(edited->SerializeState(saved));

  auto fresh = Make();
  // A fresh instance loads the edited state. Its values and derived members must then match: 61
  // gives a gain of 0.61, and 45 gives a velocity_map[4] of 0.45.
  ASSERT_EQ(fresh->UnserializeState(saved, 0), 2200);
  for (auto [idx, value] : edits) EXPECT_EQ(fresh->GetParam(idx)->Value(), value) << "parameter " << idx;
  EXPECT_EQ(values_of(*fresh), values_of(*edited));
  EXPECT_EQ(fresh->volume_target, edited->volume_target);
  EXPECT_EQ(fresh->gain, 0.61);
  EXPECT_EQ(fresh->gain, edited->gain);
  EXPECT_EQ(fresh->velocity_map[4], 0.45);
  EXPECT_EQ(fresh->velocity_map[4], edited->velocity_map[4]);
  EXPECT_TRUE(std::equal(std::begin(fresh->neck_fret), std::end(fresh->neck_fret), std::begin(edited->neck_fret)));
  EXPECT_EQ(fresh->neck_fret[4], 4);
  EXPECT_EQ(fresh->mute_behavior, 2);
  EXPECT_EQ(fresh->picking_behaviour, 2);
  EXPECT_EQ(fresh->mCCMap[77], kNoteAttack);
  EXPECT_EQ(fresh->mCCMap[14], -1);  // the factory controller of Note Attack was given up
}

TEST_F(PluginTest, StateChunkEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct edge {
    const char* what;
    // bytes is the chunk's length, result what UnserializeState must return, and taken whether the
    // volume value must be applied.
    double volume;  // the value the chunk holds for "Volume Control"; every other value is the marker
    int bytes;
    int result;
    bool taken;
  };
  // The marker, NaN and both infinities are refused, and the parameter keeps its value. A chunk
  // one value short returns -1 and sets nothing. One extra value still reads 2200 bytes and
  // ignores the rest.
  const edge edges[] = {
      {"exactly the marker", kMarker, 2200, 2200, false},
      {"just above the marker", 9.9990001e-8, 2200, 2200, true},
      {"NaN", nan, 2200, 2200, false},
      {"infinity", inf, 2200, 2200, false},
      {"minus infinity", -inf, 2200, 2200, false},
      {"one value short", 42, 2192, -1, false},
      {"one value more", 42, 2208, 2200, true},
  };
  // One instance serves every edge, so the expected values are read again from its current state
  // each time.
  auto plug = Make();
  for (const edge& e : edges) {
    SCOPED_TRACE(e.what);
    std::vector<double> values(kNumParams, kMarker);
    values[kVolumeControl] = e.volume;
    // bytes / 8 values: 2192 drops the last one, and 2208 appends a 7.0.
    values.resize(static_cast<size_t>(e.bytes / 8), 7.0);
    std::vector<double> expected = values_of(*plug);
    if (e.taken) expected[kVolumeControl] = e.volume;
    const double volume_before = plug->volume_target;
    plug->instance->group_in_use[4] = false;  // replaying the parameters marks the pickup groups again

    EXPECT_EQ(plug->UnserializeState(chunk_of(values), 0), e.result);
    EXPECT_EQ(values_of(*plug), expected);
    // A taken volume sets volume_target to its rounded value, so 42 gives 42 and 9.9990001e-8
    // gives 0.
    EXPECT_EQ(plug->volume_target, e.taken ? static_cast<double>(std::lround(e.volume)) : volume_before);
    // The pickup group is marked again exactly when the read succeeded. This holds even when every
    // value is the marker.
    EXPECT_EQ(plug->instance->group_in_use[4], e.result > 0);
  }

  // A preset whose chunk is short is not restored at all.
  ASSERT_EQ(plug->GetCurrentPresetIdx(), 13);
  // The kit has no writer for a preset's chunk; the preset object itself is not const.
  const_cast<IPlugBase::IPreset*>(plug->GetPreset(4))->mChunk.Resize(2192);
  const std::vector<double> prior = values_of(*plug);
  plug->events.clear();
  // The short preset chunk is refused. The index stays 13, and values, preset_global and events
  // are unchanged.
  EXPECT_FALSE(plug->RestorePreset(4));
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 13);
  EXPECT_EQ(values_of(*plug), prior);
  EXPECT_EQ(plug->preset_global, 13);
  EXPECT_TRUE(plug->events.empty());
}

TEST_F(PluginTest, HostControllerEntriesAndHighControllersSurviveState) {
  const int sust = MakeFourCC('s', 'u', 's', 't');
  const int modw = MakeFourCC('m', 'o', 'd', 'w');
  const int pitb = MakeFourCC('p', 'i', 't', 'b');
  // The VST3 format's map holds host controller entries, compared below against their FourCC
  // codes.
  auto plug = Make(varnix_identity::kFormatVST3);
  const std::vector<int> factory(plug->mCCMap, plug->mCCMap + IPlugBase::kCCMapSize);

  set_param(*plug, 81, 64);   // Polyphony onto the sustain pedal's entry
  // An entry that holds a host controller is not taken over. Polyphony keeps entry 20, Volume
  // Control keeps entry 16, and entries 64 and 1 keep their codes.
  set_param(*plug, 82, 1);    // Volume Control onto the mod wheel's entry
  set_param(*plug, 90, 119);  // Note Attack onto the highest assignable controller
  std::vector<int> expected = factory;
  // Note Attack gives up its factory entry 14 and takes entry 119.
  expected[14] = -1;
  expected[119] = kNoteAttack;
  EXPECT_EQ(std::vector<int>(plug->mCCMap, plug->mCCMap + IPlugBase::kCCMapSize), expected);
  EXPECT_EQ(expected[64], sust);
  EXPECT_EQ(expected[66], sust);
  EXPECT_EQ(expected[1], modw);
  // The map reaches past 127; entry 129 holds the pitch-bend code.
  EXPECT_EQ(expected[129], pitb);
  EXPECT_EQ(expected[20], kPolyphony);
  EXPECT_EQ(expected[16], kVolumeControl);

  ByteChunk saved;
  ASSERT_TRUE(plug->SerializeState(saved));
  auto fresh = Make(varnix_identity::kFormatVST3);
  ASSERT_EQ(fresh->UnserializeState(saved, 0), 2200);
  // The replay runs the controller parameters in index order: of those holding 0, 149 comes last.
  expected[0] = kReservedUnused72;
  // Apart from entry 0, the reloaded map must match the edited one entry for entry.
  EXPECT_EQ(std::vector<int>(fresh->mCCMap, fresh->mCCMap + IPlugBase::kCCMapSize), expected);
}
