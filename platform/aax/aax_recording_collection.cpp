/*
 * Implements the recording host: the collection and its three nested descriptor classes turn each
 * call into one text line through Record, and keep the arguments only when the call answers
 * AAX_SUCCESS. Record and Armed share one per-operation counter over all objects, so
 * FailCall(operation, n) hits the n-th call of that name whichever object makes it; calls that
 * hand out objects consult Armed alone and answer null. The collection owns every descriptor
 * through unique_ptr vectors, numbers each kind from 1, and Find maps pointers the module passes
 * back onto those owned objects.
 */
#include "aax_recording_collection.h"

#include <cstdio>

namespace {

// A null pointer prints as the unquoted word null, so a log line tells it apart from any quoted
// text.
std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// Uppercase hex with a 0x prefix; the widest value, 0xFFFFFFFF, needs 11 bytes with the
// terminator, so 16 bytes always suffice.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Maps each property enumerator to its log name; any other value cast to the enum leaves the
// switch and reads unknown.
const char* property_name(AAX_EProperty p) {
  switch (p) {
    case kAAX_Property_InputStemFormat: return "InputStemFormat";
    case kAAX_Property_OutputStemFormat: return "OutputStemFormat";
    case kAAX_Property_CanBypass: return "CanBypass";
    case kAAX_Property_ManufacturerID: return "ManufacturerID";
    case kAAX_Property_ProductID: return "ProductID";
    case kAAX_Property_NativePlugInID: return "NativePlugInID";
    case kAAX_Property_LatencyContribution: return "LatencyContribution";
  }
  return "unknown";
}

// Four-character codes read as text when they are printable.
std::string property_value(AAX_EProperty p, AAX_CPropertyValue v) {
  // The three ID properties are four-character codes; stem formats print as hex so the layout and
  // channel halves stay readable (kAAX_Stem_Stereo prints 0x10002), and every other property
  // prints as signed decimal.
  const bool code = p == kAAX_Property_ManufacturerID || p == kAAX_Property_ProductID || p == kAAX_Property_NativePlugInID;
  if (!code) return p == kAAX_Property_InputStemFormat || p == kAAX_Property_OutputStemFormat ? hex(static_cast<uint32_t>(v))
                                                                                               : std::to_string(v);
  std::string text = "'";
  // Reads bytes from the most significant down, the order AAX_FourCC packs them, so
  // AAX_FourCC('a','b','c','d') prints as 'abcd'.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF);
    // One byte outside 32..126 makes the whole code print as hex, e.g. 0x41420000 fails on its
    // third byte; where char is signed, bytes 128..255 come out negative and fail the same test.
    if (c < 32 || c > 126) return hex(static_cast<uint32_t>(v));
    text += c;
  }
  return text + "'";
}

}  // namespace

// The property map handed to the module; each accepted AddProperty overwrites that property's
// entry, so a repeated property keeps the last accepted value.
class AAX_RecordingCollection::property_map_object final : public AAX_IPropertyMap {
 public:
  property_map_object(AAX_RecordingCollection& host, int id) : host(host) { record.id = id; }
  std::string Name() const { return "properties" + std::to_string(record.id); }

  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override {
    const AAX_Result r = host.Record("AddProperty", Name() + ".AddProperty " + property_name(property) + " " +
                                                        property_value(property, value));
    if (r == AAX_SUCCESS) record.values[property] = value;
    return r;
  }

  // Back-reference to the owning collection, whose log and call counters every call uses; the
  // collection owns this object, so it never outlives the collection.
  AAX_RecordingCollection& host;
  property_map record;
};

// Records one component; each field-adding call goes through Field, which stores the index under a
// fixed role name, so adding the same role twice keeps the later index.
class AAX_RecordingCollection::component_descriptor final : public AAX_IComponentDescriptor {
 public:
  component_descriptor(AAX_RecordingCollection& host, int id) : host(host) { record.id = id; }
  std::string Name() const { return "component" + std::to_string(record.id); }

  AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return Field("AddAudioIn", "audio in", field); }
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return Field("AddAudioOut", "audio out", field); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override {
    return Field("AddAudioBufferLength", "buffer length", field);
  }
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size) override {
    const AAX_Result r = Field("AddPrivateData", "private data", field, " size " + std::to_string(size));
    if (r == AAX_SUCCESS) record.private_data_size = size;
    return r;
  }
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeKind kind, const char* name, uint32_t mask) override {
    // Kinds other than the two named ones are logged as their number, so an unexpected kind still
    // shows in the log.
    const std::string kind_text = kind == kAAX_MIDINode_LocalInput    ? "local-input"
                                  : kind == kAAX_MIDINode_GlobalInput ? "global-input"
                                                                      : std::to_string(kind);
    const AAX_Result r = Field("AddMIDINode", "midi", field, " " + kind_text + " " + quoted(name) + " mask " + hex(mask));
    if (r == AAX_SUCCESS) {
      record.midi_kind = kind;
      // A null name is stored as empty here while the log line shows it as null.
      record.midi_name = name ? name : "";
      record.midi_mask = mask;
    }
    return r;
  }
  AAX_Result AddTransportNode(AAX_CFieldIndex field) override { return Field("AddTransportNode", "transport", field); }

  // Uses Armed directly instead of Record: an armed failure makes it answer null and its result
  // code is discarded; either way the call counts toward the NewPropertyMap occurrence.
  AAX_IPropertyMap* NewPropertyMap() override {
    AAX_Result ignored;
    const bool fail = host.Armed("NewPropertyMap", &ignored);
    if (fail) {
      host.lines.push_back(Name() + ".NewPropertyMap -> null");
      return nullptr;
    }
    // The id comes from the map count before the push, so maps are numbered 1, 2, 3 across every
    // component of the collection, not per component.
    host.property_maps.push_back(
        std::make_unique<property_map_object>(host, static_cast<int>(host.property_maps.size()) + 1));
    host.lines.push_back(Name() + ".NewPropertyMap -> " + host.property_maps.back()->Name());
    return host.property_maps.back().get();
  }

  AAX_Result AddRenderRoutine(AAX_CRenderRoutine routine, AAX_IPropertyMap* properties) override {
    // Find turns the pointer into one of the host's own maps; a null or foreign pointer is logged
    // as null and leaves the component with no render properties.
    const property_map_object* map = host.Find(properties);
    const AAX_Result r = host.Record("AddRenderRoutine", Name() + ".AddRenderRoutine " + (routine ? "routine" : "null") +
                                                             " " + (map ? map->Name() : std::string("null")));
    if (r == AAX_SUCCESS) {
      record.render = routine;
      // Points at the record inside the owned map object, so AddProperty calls made on that map
      // later still show through it.
      record.render_properties = map ? &map->record : nullptr;
    }
    return r;
  }

  // Shared by every field-adding call; the line reads e.g. component1.AddAudioIn field 0, with
  // extra text such as the private data size appended.
  AAX_Result Field(const char* operation, const char* role, AAX_CFieldIndex field, const std::string& more = "") {
    const AAX_Result r = host.Record(operation, Name() + "." + operation + " field " + std::to_string(field) + more);
    if (r == AAX_SUCCESS) record.fields[role] = field;
    return r;
  }

  AAX_RecordingCollection& host;
  component record;
};

// Records one effect; names and categories accumulate in call order, while a creation routine
// replaces any earlier one of the same kind.
class AAX_RecordingCollection::effect_descriptor final : public AAX_IEffectDescriptor {
 public:
  effect_descriptor(AAX_RecordingCollection& host, int id) : host(host) { record.id = id; }
  std::string Name() const { return "effect" + std::to_string(record.id); }

  AAX_Result AddName(const char* name) override {
    const AAX_Result r = host.Record("AddName", Name() + ".AddName " + quoted(name));
    if (r == AAX_SUCCESS) record.names.push_back(name ? name : "");
    return r;
  }
  AAX_Result AddCategory(uint32_t category) override {
    const AAX_Result r = host.Record("AddCategory", Name() + ".AddCategory " + std::to_string(category));
    if (r == AAX_SUCCESS) record.categories.push_back(category);
    return r;
  }
  AAX_Result AddCreationRoutine(AAX_ECreationKind kind, AAX_CCreationRoutine routine) override {
    const AAX_Result r = host.Record("AddCreationRoutine", Name() + ".AddCreationRoutine " + std::to_string(kind) + " " +
                                                               (routine ? "routine" : "null"));
    if (r == AAX_SUCCESS) record.creators[kind] = routine;
    return r;
  }
  AAX_IComponentDescriptor* NewComponentDescriptor() override {
    AAX_Result ignored;
    // Same scheme as NewPropertyMap: an armed failure answers null, and effect ids number
    // components across all effects.
    if (host.Armed("NewComponentDescriptor", &ignored)) {
      host.lines.push_back(Name() + ".NewComponentDescriptor -> null");
      return nullptr;
    }
    host.components.push_back(
        std::make_unique<component_descriptor>(host, static_cast<int>(host.components.size()) + 1));
    host.lines.push_back(Name() + ".NewComponentDescriptor -> " + host.components.back()->Name());
    return host.components.back().get();
  }
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override {
    const component_descriptor* c = host.Find(component);
    const AAX_Result r = host.Record("AddComponent", Name() + ".AddComponent " + (c ? c->Name() : std::string("null")));
    // Needs both success and a component this host handed out; a foreign one is logged as null and
    // not listed, and adding one component twice lists it twice.
    if (r == AAX_SUCCESS && c) record.components.push_back(&c->record);
    return r;
  }

  AAX_RecordingCollection& host;
  effect record;
};

// Defined here, where the nested descriptor classes are complete, because the unique_ptr members
// need the full types to destroy them.
AAX_RecordingCollection::AAX_RecordingCollection() = default;
AAX_RecordingCollection::~AAX_RecordingCollection() = default;

// ---- lookups of what this host handed out ----

AAX_RecordingCollection::property_map_object* AAX_RecordingCollection::Find(AAX_IPropertyMap* p) {
  // Identity search over owned objects; a null argument never matches because make_unique never
  // yields null.
  for (auto& m : property_maps)
    if (m.get() == p) return m.get();
  return nullptr;
}

AAX_RecordingCollection::component_descriptor* AAX_RecordingCollection::Find(AAX_IComponentDescriptor* p) {
  for (auto& c : components)
    if (c.get() == p) return c.get();
  return nullptr;
}

AAX_RecordingCollection::effect_descriptor* AAX_RecordingCollection::Find(AAX_IEffectDescriptor* p) {
  for (auto& e : effects)
    if (e.get() == p) return e.get();
  return nullptr;
}

// Looks up by the 1-based id NewDescriptor assigned, not by position among added effects; null
// when no descriptor has that id.
const AAX_RecordingCollection::effect* AAX_RecordingCollection::Effect(int id) const {
  for (auto& e : effects)
    if (e->record.id == id) return &e->record;
  return nullptr;
}

// ---- recording ----

void AAX_RecordingCollection::FailCall(const std::string& operation, int occurrence, AAX_Result result) {
  // Arming the same operation and occurrence twice keeps the later result; an occurrence already
  // passed is never hit because the counter only grows.
  failures[{operation, occurrence}] = result;
}

// Counts every call of the operation, armed or not, then looks for a failure armed for exactly
// this count; result is written only on a hit, so callers must preset it.
bool AAX_RecordingCollection::Armed(const std::string& operation, AAX_Result* result) {
  const int n = ++calls[operation];
  auto it = failures.find({operation, n});
  if (it == failures.end()) return false;
  *result = it->second;
  return true;
}

AAX_Result AAX_RecordingCollection::Record(const std::string& operation, const std::string& line) {
  AAX_Result result = AAX_SUCCESS;
  Armed(operation, &result);
  // A failing call gets its code appended: with FailCall("AddName", 1) the first AddName "x" logs
  // effect1.AddName "x" = -1.
  lines.push_back(result == AAX_SUCCESS ? line : line + " = " + std::to_string(result));
  return result;
}

std::string AAX_RecordingCollection::Dump() const {
  std::string out;
  // Each line, the last included, ends with a newline.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// ---- AAX_ICollection ----

AAX_IEffectDescriptor* AAX_RecordingCollection::NewDescriptor() {
  AAX_Result ignored;
  if (Armed("NewDescriptor", &ignored)) {
    lines.push_back("NewDescriptor -> null");
    return nullptr;
  }
  // Ids are position plus one, so the first descriptor is effect1 and Effect(1) finds it.
  effects.push_back(std::make_unique<effect_descriptor>(*this, static_cast<int>(effects.size()) + 1));
  lines.push_back("NewDescriptor -> " + effects.back()->Name());
  return effects.back().get();
}

AAX_Result AAX_RecordingCollection::AddEffect(const char* bundle_id, AAX_IEffectDescriptor* effect) {
  const effect_descriptor* e = Find(effect);
  const AAX_Result r = Record("AddEffect", "AddEffect " + quoted(bundle_id) + " " + (e ? e->Name() : std::string("null")));
  // A descriptor not from this collection is logged as null and not added; a null bundle id is
  // kept as empty.
  if (r == AAX_SUCCESS && e) added.emplace_back(bundle_id ? bundle_id : "", &e->record);
  return r;
}

AAX_Result AAX_RecordingCollection::SetManufacturerName(const char* name) {
  const AAX_Result r = Record("SetManufacturerName", "SetManufacturerName " + quoted(name));
  if (r == AAX_SUCCESS) manufacturer = name ? name : "";
  return r;
}

AAX_Result AAX_RecordingCollection::AddPackageName(const char* name) {
  const AAX_Result r = Record("AddPackageName", "AddPackageName " + quoted(name));
  if (r == AAX_SUCCESS) package_names.push_back(name ? name : "");
  return r;
}

AAX_Result AAX_RecordingCollection::SetPackageVersion(uint32_t version) {
  const AAX_Result r = Record("SetPackageVersion", "SetPackageVersion " + hex(version));
  if (r == AAX_SUCCESS) package_version = version;
  return r;
}

// ---- AAX_IHostServices ----

AAX_Result AAX_RecordingCollection::HandleAssertFailure(const char* source, int32_t line, const char* condition,
                                                        int32_t flags) {
  // Writes its line without going through Record, so an assertion report never counts as a call,
  // cannot be armed to fail, and always answers AAX_SUCCESS.
  lines.push_back("assert " + quoted(source) + " line " + std::to_string(line) + " " + quoted(condition) + " flags " +
                  std::to_string(flags));
  return AAX_SUCCESS;
}
