#pragma once
// A host stand-in for tests: a collection (and the host's assertion service) that records every
// call of a module's description as one text line, keeps what it was given, and can make any
// call fail.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aax_descriptors.h"
#include "aax_host_services.h"

class AAX_RecordingCollection : public AAX_ICollection, public AAX_IHostServices {
 public:
  struct property_map {
    int id = 0;
    std::map<AAX_EProperty, AAX_CPropertyValue> values;
  };
  struct component {
    int id = 0;
    std::map<std::string, AAX_CFieldIndex> fields;  // "audio in", "audio out", "buffer length", "private data", "midi", "transport"
    int32_t private_data_size = 0;
    AAX_EMIDINodeKind midi_kind{};
    std::string midi_name;
    uint32_t midi_mask = 0;
    AAX_CRenderRoutine render = nullptr;
    const property_map* render_properties = nullptr;
  };
  struct effect {
    int id = 0;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::map<AAX_ECreationKind, AAX_CCreationRoutine> creators;
    std::vector<const component*> components;  // added ones, in order
  };

  AAX_RecordingCollection();
  ~AAX_RecordingCollection() override;
  // Its descriptors point back at it.
  AAX_RecordingCollection(const AAX_RecordingCollection&) = delete;
  AAX_RecordingCollection& operator=(const AAX_RecordingCollection&) = delete;

  // The occurrence-th call (1-based, counted over all objects) of the named operation answers
  // `result`; an operation that hands out an object answers null instead.
  void FailCall(const std::string& operation, int occurrence, AAX_Result result = -1);

  // Every call so far, one line each, in order.
  std::string Dump() const;
  const std::vector<std::string>& Lines() const { return lines; }

  // What the module handed over.
  const std::vector<std::pair<std::string, const effect*>>& AddedEffects() const { return added; }
  const effect* Effect(int id) const;
  std::string ManufacturerName() const { return manufacturer; }
  std::vector<std::string> PackageNames() const { return package_names; }
  uint32_t PackageVersion() const { return package_version; }

  // ---- AAX_ICollection ----
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* bundle_id, AAX_IEffectDescriptor* effect) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  // ---- AAX_IHostServices ----
  AAX_Result HandleAssertFailure(const char* source, int32_t line, const char* condition, int32_t flags) override;

 private:
  class effect_descriptor;
  class component_descriptor;
  class property_map_object;
  friend class effect_descriptor;
  friend class component_descriptor;
  friend class property_map_object;

  // Records the line; the result the call answers (AAX_SUCCESS unless a failure is armed).
  AAX_Result Record(const std::string& operation, const std::string& line);
  bool Armed(const std::string& operation, AAX_Result* result);
  // Null for an object this host did not hand out.
  property_map_object* Find(AAX_IPropertyMap* p);
  component_descriptor* Find(AAX_IComponentDescriptor* p);
  effect_descriptor* Find(AAX_IEffectDescriptor* p);

  std::vector<std::string> lines;
  std::map<std::string, int> calls;
  std::map<std::pair<std::string, int>, AAX_Result> failures;
  std::vector<std::unique_ptr<effect_descriptor>> effects;
  std::vector<std::unique_ptr<component_descriptor>> components;
  std::vector<std::unique_ptr<property_map_object>> property_maps;
  std::vector<std::pair<std::string, const effect*>> added;
  std::string manufacturer;
  std::vector<std::string> package_names;
  uint32_t package_version = 0;
};
