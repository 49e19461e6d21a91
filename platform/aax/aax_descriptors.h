#pragma once
// The description interfaces: what a module's description puts into the host's collection.
// The host owns every descriptor it hands out.
#include <cstdint>

#include "aax_effect.h"
#include "aax_types.h"

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
};

// One channel layout of an effect: its processing context fields, nodes, properties and render routine.
class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeKind kind, const char* name, uint32_t channel_mask) = 0;
  virtual AAX_Result AddTransportNode(AAX_CFieldIndex field) = 0;
  // Null when the host has none to give.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddRenderRoutine(AAX_CRenderRoutine routine, AAX_IPropertyMap* properties) = 0;
};

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddCreationRoutine(AAX_ECreationKind kind, AAX_CCreationRoutine routine) = 0;
  // Null when the host has none to give.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
};

class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;
  // Null when the host has none to give.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* bundle_id, AAX_IEffectDescriptor* effect) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
