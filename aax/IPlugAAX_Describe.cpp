/*
 * Builds the module's one effect description from a fixed table of identity values.
 * ProductEffectValues makes that table once. DescribeEffect turns every name piece into an effect
 * name and a package name, and every parsable channel layout (while type ids last) into a
 * component. It then adds both creation routines and adds the effect to the collection only if
 * nothing has failed. Failures OR into one result and go to the host's assertion service with
 * fixed line numbers. GetEffectDescriptions wraps it all so no exception leaves.
 */
#include "IPlugAAX_Describe.h"

#include <cstdio>
#include <string>

#include "aax_creators.h"
#include "aax_host_services.h"
#include "identity.h"
#include "iplug_aax_component.h"
#include "stem_format.h"

namespace {

// Where hosts' logs say a description failure comes from.
constexpr const char* kAssertSource = "..\\..\\WDL\\IPlug\\AAX\\IPlugAAX_Describe";
constexpr const char* kAssertCondition = "err == AAX_SUCCESS";
// Component failures and whole-effect failures report under different fixed line numbers.
constexpr int kComponentsLine = 131;
constexpr int kEffectLine = 151;

// Calls fn for each piece of text between separators, stopping at the first empty piece.
template <typename Fn>
void for_each_piece(const char* text, char separator, Fn fn) {
  // A null text is read as empty and yields no pieces.
  std::string rest = text ? text : "";
  for (;;) {
    const size_t end = rest.find(separator);
    const std::string piece = rest.substr(0, end);
    // An empty piece ends the walk, so "a\n\nb" yields only "a", and a leading separator yields
    // nothing.
    if (piece.empty()) return;
    fn(piece);
    if (end == std::string::npos) return;
    rest.erase(0, end + 1);
  }
}

// Pieces split at spaces; an empty one (two spaces) is skipped, not an end.
template <typename Fn>
void for_each_word(const char* text, Fn fn) {
  std::string rest = text ? text : "";
  size_t pos = 0;
  // Runs of spaces are passed over, so "1-1  2-2" still yields "1-1" then "2-2".
  while (pos < rest.size()) {
    const size_t end = rest.find(' ', pos);
    const std::string word = rest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!word.empty()) fn(word);
    if (end == std::string::npos) return;
    pos = end + 1;
  }
}

void report_failure(int line) { AAX_ReportAssertFailure(kAssertSource, line, kAssertCondition); }

}  // namespace

const aax_effect_values& ProductEffectValues() {
  // A function-local static, so the table is built once, on first call.
  static const aax_effect_values values = [] {
    aax_effect_values v;
    v.effect_name = varnix_identity::kEffectName;
    v.manufacturer_name = varnix_identity::kMfrName;
    v.channel_io = "1-1 2-2";
    // One type id per layout in channel_io, taken in order; a third layout would find none left
    // and be skipped.
    v.plugin_type_ids = {AAX_FourCC('P', 'S', 'N', '1'), AAX_FourCC('P', 'S', 'N', '2')};
    v.manufacturer_id = static_cast<AAX_CTypeID>(varnix_identity::kMfrID);
    v.product_id = static_cast<AAX_CTypeID>(varnix_identity::kUniqueID);
    v.midi_node_name = "ZORBIL TANQ Varnix Midi";
    v.midi_channel_mask = 1;
    v.package_version = static_cast<uint32_t>(varnix_identity::kVersion);
    v.bundle_id = "example.zorbiltanq.varnix";
    return v;
  }();
  return values;
}

AAX_Result DescribeEffect(AAX_ICollection* collection, const aax_effect_values& values) {
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect) return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;
  // AddName results OR into err; AddPackageName's result is not checked.
  for_each_piece(values.effect_name, '\n', [&](const std::string& name) {
    err |= effect->AddName(name.c_str());
    collection->AddPackageName(name.c_str());
  });
  err |= effect->AddCategory(kAAX_Category_SoftwareInstrument);

  size_t next_type_id = 0;
  for_each_word(values.channel_io, [&](const std::string& layout) {
    int ins = 0, outs = 0;
    // "2-2" gives ins 2 and outs 2; a piece that does not read as two numbers is skipped without
    // using up a type id.
    if (std::sscanf(layout.c_str(), "%d-%d", &ins, &outs) != 2) return;
    // No type id left for this layout: it cannot be told apart from the others.
    if (next_type_id >= values.plugin_type_ids.size()) return;
    IPlugAAXComponentValues component;
    // Counts outside 1 to 8 give kAAX_Stem_None.
    component.input_stem = StemFormatForChannels(ins);
    component.output_stem = StemFormatForChannels(outs);
    component.manufacturer_id = values.manufacturer_id;
    component.product_id = values.product_id;
    component.plugin_type_id = values.plugin_type_ids[next_type_id++];
    component.can_bypass = true;
    component.local_midi_input = true;
    component.midi_name = values.midi_node_name;
    component.midi_channel_mask = values.midi_channel_mask;
    component.transport_node = true;
    component.latency = 0;
    err |= IPlugAAXDescribeComponent(effect, component);
    // err is cumulative, so after one failure every later layout reports again.
    if (err != AAX_SUCCESS) report_failure(kComponentsLine);
  });

  err |= effect->AddCreationRoutine(kAAX_Create_EffectParameters, &CreateEffectParameters);
  err |= effect->AddCreationRoutine(kAAX_Create_EffectGUI, &CreateEffectGUI);

  if (err != AAX_SUCCESS) {
    report_failure(kEffectLine);
  } else {
    // AddEffect's result replaces the ORed value rather than joining it.
    err = collection->AddEffect(values.bundle_id, effect);
    if (err != AAX_SUCCESS) report_failure(kEffectLine);
  }

  // The manufacturer name and package version are set whether or not the effect was added.
  for_each_piece(values.manufacturer_name, '\n', [&](const std::string& name) { collection->SetManufacturerName(name.c_str()); });
  collection->SetPackageVersion(values.package_version);
  return err;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  try {
    // An exception, such as std::bad_alloc from the string copies, becomes AAX_ERROR_INTERNAL.
    return DescribeEffect(collection, ProductEffectValues());
  } catch (...) {
    return AAX_ERROR_INTERNAL;
  }
}
