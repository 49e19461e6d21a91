// The instrument's AAX description, told into a recording collection as a host would ask for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPlugAAX_Describe.h"
#include "aax_golden.h"
#include "aax_recording_collection.h"
#include "stem_format.h"

namespace {

// The collection also takes the host's assertion reports for the length of the test.
class Described : public ::testing::Test {
 protected:
  // Installs the fixture's collection as the host services, so assertion reports made while
  // describing land in its lines; TearDown clears it again.
  void SetUp() override { AAX_SetHostServices(&host); }
  void TearDown() override { AAX_SetHostServices(nullptr); }

  // The lines that show what happened to the effect: components, creators, the effect itself,
  // the reports and the collection's own settings.
  static std::vector<std::string> Outline(const AAX_RecordingCollection& rec) {
    // Keeps, in their recorded order, the lines that start with one of the prefixes: rfind at
    // position 0 tests for a prefix. Property lines and others are dropped, so the failure cases
    // compare only this skeleton.
    std::vector<std::string> out;
    for (const std::string& line : rec.Lines())
      for (const char* start : {"NewDescriptor", "effect1.AddComponent", "effect1.AddCreationRoutine", "AddEffect",
                                "assert", "SetManufacturerName", "SetPackageVersion"})
        if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
  }

  AAX_RecordingCollection host;
};

TEST_F(Described, TheCallsFollowTheDescriptionInOrder) {
  EXPECT_EQ(GetEffectDescriptions(&host), AAX_SUCCESS);
  // kDescriptionCalls holds the whole expected dump, so any change in the order or arguments of
  // the calls fails here.
  EXPECT_EQ(host.Dump(), kDescriptionCalls);
}

TEST_F(Described, OneEffectWithAMonoAndAStereoInstrumentComponent) {
  ASSERT_EQ(GetEffectDescriptions(&host), AAX_SUCCESS);
  ASSERT_EQ(host.AddedEffects().size(), 1u);
  EXPECT_EQ(host.AddedEffects()[0].first, "example.zorbiltanq.varnix");
  const auto* effect = host.AddedEffects()[0].second;
  EXPECT_EQ(effect->names, std::vector<std::string>{"ZORBIL TANQ Varnix"});
  EXPECT_EQ(effect->categories, std::vector<uint32_t>{2048});
  EXPECT_NE(effect->creators.at(kAAX_Create_EffectParameters), nullptr);
  EXPECT_NE(effect->creators.at(kAAX_Create_EffectGUI), nullptr);
  EXPECT_EQ(host.ManufacturerName(), "Qorvane Bazaars");
  EXPECT_EQ(host.PackageNames(), std::vector<std::string>{"ZORBIL TANQ Varnix"});
  // 66816 is 0x10500, the value the failure cases expect in the SetPackageVersion line.
  EXPECT_EQ(host.PackageVersion(), 66816u);

  struct expected {
    uint32_t stem;
    AAX_CTypeID type_id;
  };
  // Component i must carry layouts[i]: the same stem format for input and output, and its own
  // native plug-in type id.
  const expected layouts[] = {{0x1, AAX_FourCC('P', 'S', 'N', '1')}, {0x10002, AAX_FourCC('P', 'S', 'N', '2')}};
  ASSERT_EQ(effect->components.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto* c = effect->components[i];
    ASSERT_NE(c->render_properties, nullptr);
    const auto& p = c->render_properties->values;
    EXPECT_EQ(static_cast<uint32_t>(p.at(kAAX_Property_InputStemFormat)), layouts[i].stem);
    EXPECT_EQ(static_cast<uint32_t>(p.at(kAAX_Property_OutputStemFormat)), layouts[i].stem);
    EXPECT_EQ(static_cast<AAX_CTypeID>(p.at(kAAX_Property_NativePlugInID)), layouts[i].type_id);
    EXPECT_EQ(static_cast<AAX_CTypeID>(p.at(kAAX_Property_ManufacturerID)), AAX_FourCC('Z', 'o', 'T', 'a'));
    EXPECT_EQ(static_cast<AAX_CTypeID>(p.at(kAAX_Property_ProductID)), AAX_FourCC('V', 'a', 'R', 'n'));
    EXPECT_EQ(p.at(kAAX_Property_CanBypass), 1);
    EXPECT_EQ(p.at(kAAX_Property_LatencyContribution), 0);
    EXPECT_EQ(c->midi_kind, kAAX_MIDINode_LocalInput);
    EXPECT_EQ(c->midi_name, "ZORBIL TANQ Varnix Midi");
    EXPECT_EQ(c->midi_mask, 1u);
    EXPECT_TRUE(c->fields.count("transport"));
    EXPECT_NE(c->render, nullptr);
  }
}

// Each failing pair names an operation and which occurrence of it fails, 1 being the first call.
// results pairs with failing by position.
struct failure_case {
  const char* name;
  std::vector<std::pair<const char*, int>> failing;  // operation, occurrence
  std::vector<AAX_Result> results;                    // what each failing call answers
  AAX_Result expected;
  std::vector<std::string> outline;
};

TEST_F(Described, FailuresAreReportedOredAndKeepTheEffectOut) {
  const std::string c1 = "effect1.AddComponent component1", c2 = "effect1.AddComponent component2";
  const std::string cr0 = "effect1.AddCreationRoutine 0 routine", cr1 = "effect1.AddCreationRoutine 1 routine";
  const std::string add = "AddEffect \"example.zorbiltanq.varnix\" effect1";
  const std::string mfr = "SetManufacturerName \"Qorvane Bazaars\"", version = "SetPackageVersion 0x10500";
  const std::string a131 = kAssertLine131, a151 = kAssertLine151;
  // A failed call shows as its line with " = result" appended. Two failures are combined with
  // bitwise OR: -2 | -3 is -1 in two's complement (…1110 | …1101 = …1111), the expected result.
  const failure_case cases[] = {
      {"no effect descriptor", {{"NewDescriptor", 1}}, {-1}, AAX_ERROR_NULL_OBJECT, {"NewDescriptor -> null"}},
      {"first component", {{"AddComponent", 1}}, {-7}, -7,
       {"NewDescriptor -> effect1", c1 + " = -7", a131, c2, a131, cr0, cr1, a151, mfr, version}},
      {"second component", {{"AddComponent", 2}}, {-7}, -7,
       {"NewDescriptor -> effect1", c1, c2 + " = -7", a131, cr0, cr1, a151, mfr, version}},
      {"no component descriptor", {{"NewComponentDescriptor", 1}}, {-1}, AAX_ERROR_NULL_OBJECT,
       // the host made no first component, so the second is its first
       {"NewDescriptor -> effect1", a131, c1, a131, cr0, cr1, a151, mfr, version}},
      {"a property inside a component", {{"AddProperty", 3}}, {-9}, -9,
       {"NewDescriptor -> effect1", c1, a131, c2, a131, cr0, cr1, a151, mfr, version}},
      {"the name", {{"AddName", 1}}, {-4}, -4,
       {"NewDescriptor -> effect1", c1, a131, c2, a131, cr0, cr1, a151, mfr, version}},
      {"the category", {{"AddCategory", 1}}, {-4}, -4,
       {"NewDescriptor -> effect1", c1, a131, c2, a131, cr0, cr1, a151, mfr, version}},
      {"the editor creator", {{"AddCreationRoutine", 2}}, {-6}, -6,
       {"NewDescriptor -> effect1", c1, c2, cr0, cr1 + " = -6", a151, mfr, version}},
      {"two failures are ored", {{"AddName", 1}, {"AddCreationRoutine", 1}}, {-2, -3}, -1,
       {"NewDescriptor -> effect1", c1, a131, c2, a131, cr0 + " = -3", cr1, a151, mfr, version}},
      {"adding the effect", {{"AddEffect", 1}}, {-5}, -5,
       {"NewDescriptor -> effect1", c1, c2, cr0, cr1, add + " = -5", a151, mfr, version}},
      {"the collection's own settings are not counted", {{"AddPackageName", 1}, {"SetManufacturerName", 1}, {"SetPackageVersion", 1}},
       {-8, -8, -8}, AAX_SUCCESS,
       {"NewDescriptor -> effect1", c1, c2, cr0, cr1, add, mfr + " = -8", version + " = -8"}},
  };
  // Each case gets a fresh collection, made the host services too, so its assertion lines are
  // recorded in that collection rather than in the fixture's.
  for (const failure_case& fc : cases) {
    SCOPED_TRACE(fc.name);
    AAX_RecordingCollection rec;
    AAX_SetHostServices(&rec);
    for (size_t i = 0; i < fc.failing.size(); ++i) rec.FailCall(fc.failing[i].first, fc.failing[i].second, fc.results[i]);
    EXPECT_EQ(GetEffectDescriptions(&rec), fc.expected);
    EXPECT_EQ(Outline(rec), fc.outline);
    // The effect is added only when the description succeeds. In the last case only the
    // collection's own settings fail, so the result stays AAX_SUCCESS and the effect is still
    // added.
    EXPECT_EQ(rec.AddedEffects().size(), fc.expected == AAX_SUCCESS ? 1u : 0u);
  }
}

TEST_F(Described, WithoutTheHostsAssertionServiceFailuresAreOnlyReturned) {
  // With no host services, a failure reaches only the return value and no recorded line starts
  // with assert. A null collection is refused with AAX_ERROR_NULL_OBJECT.
  AAX_SetHostServices(nullptr);
  host.FailCall("AddComponent", 1, -7);
  EXPECT_EQ(GetEffectDescriptions(&host), -7);
  for (const std::string& line : host.Lines()) EXPECT_EQ(line.rfind("assert", 0), std::string::npos) << line;
  EXPECT_EQ(GetEffectDescriptions(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(Described, NamesAndLayoutsArePiecesOfTheirTexts) {
  struct text_case {
    const char* name;
    const char* effect_name;
    const char* manufacturer;
    const char* channel_io;
    std::vector<std::string> names;
    std::vector<std::string> manufacturers;  // every SetManufacturerName, in order
    std::vector<uint32_t> stems;             // output stem of each component
    std::vector<AAX_CTypeID> type_ids;
  };
  const AAX_CTypeID psn1 = AAX_FourCC('P', 'S', 'N', '1'), psn2 = AAX_FourCC('P', 'S', 'N', '2');
  // Names split at line feeds, and an empty piece stops the split: "\nVarnix" yields no names and
  // "A\n\nB" yields only "A". An unreadable layout such as "x" makes no component. Type ids go in
  // order to the components made, so the third layout, with no id left, is dropped.
  const text_case cases[] = {
      {"a line feed inside", "Var\nnix", "Qorvane\nBazaars", "1-1 2-2", {"Var", "nix"}, {"Qorvane", "Bazaars"},
       {0x1, 0x10002}, {psn1, psn2}},
      {"a leading line feed", "\nVarnix", "\nQorvane", "1-1 2-2", {}, {}, {0x1, 0x10002}, {psn1, psn2}},
      {"an empty piece ends the names", "A\n\nB", "Q\n", "1-1 2-2", {"A"}, {"Q"}, {0x1, 0x10002}, {psn1, psn2}},
      {"a piece that does not read is skipped", "A", "Q", "x 2-2", {"A"}, {"Q"}, {0x10002}, {psn1}},
      {"counts without a stem format", "A", "Q", "0-9 1-1", {"A"}, {"Q"}, {0xFF9C0000, 0x1}, {psn1, psn2}},
      {"more layouts than type ids", "A", "Q", "1-1 2-2 1-2", {"A"}, {"Q"}, {0x1, 0x10002}, {psn1, psn2}},
  };
  for (const text_case& tc : cases) {
    SCOPED_TRACE(tc.name);
    AAX_RecordingCollection rec;
    // Starts from the product's values and overrides only the three texts.
    aax_effect_values values = ProductEffectValues();
    values.effect_name = tc.effect_name;
    values.manufacturer_name = tc.manufacturer;
    values.channel_io = tc.channel_io;
    EXPECT_EQ(DescribeEffect(&rec, values), AAX_SUCCESS);
    const auto* effect = rec.Effect(1);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->names, tc.names);
    EXPECT_EQ(rec.PackageNames(), tc.names);
    std::vector<std::string> manufacturers;
    for (const std::string& line : rec.Lines())
      if (line.rfind("SetManufacturerName ", 0) == 0) manufacturers.push_back(line.substr(21, line.size() - 22));
    EXPECT_EQ(manufacturers, tc.manufacturers);
    std::vector<uint32_t> stems;
    std::vector<AAX_CTypeID> ids;
    for (const auto* c : effect->components) {
      // The output stem follows the count after the dash: "0-9" gives the code the table lists for
      // 9.
      stems.push_back(static_cast<uint32_t>(c->render_properties->values.at(kAAX_Property_OutputStemFormat)));
      ids.push_back(static_cast<AAX_CTypeID>(c->render_properties->values.at(kAAX_Property_NativePlugInID)));
    }
    EXPECT_EQ(stems, tc.stems);
    EXPECT_EQ(ids, tc.type_ids);
  }
}

TEST(StemFormat, EachChannelCountHasItsLayoutCode) {
  // Counts 1 to 8 each have their own code. 0, negatives, 9 and 65536 all share one code.
  const std::pair<int, uint32_t> table[] = {
      {-1, 0xFF9C0000}, {0, 0xFF9C0000}, {1, 0x1},     {2, 0x10002},     {3, 0x20003},     {4, 0x40004},
      {5, 0x50005},     {6, 0x60006},    {7, 0x80007}, {8, 0xC0008},     {9, 0xFF9C0000}, {1 << 16, 0xFF9C0000},
  };
  for (auto [channels, stem] : table) EXPECT_EQ(StemFormatForChannels(channels), stem) << channels;
}

}  // namespace
