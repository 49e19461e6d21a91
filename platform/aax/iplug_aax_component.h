#pragma once
// The kit's side of an AAX component: the processing context its render routine reads, and
// the routine that turns one set of component values into a component of an effect.
#include <cstddef>
#include <cstdint>

#include "aax_descriptors.h"

// One instance's processing context in a render call. The host fills the fields the component
// description named by index (the member's position).
struct IPlugAAXRenderContext {
  float** inputs = nullptr;
  float** outputs = nullptr;
  int32_t* buffer_length = nullptr;
  AAX_IEffectParameters* private_data = nullptr;  // the object the parameters creator returned
  const AAX_CMidiStream* midi = nullptr;
  const AAX_CTransportState* transport = nullptr;
};

enum IPlugAAXField : AAX_CFieldIndex {
  kIPlugAAXField_AudioIn = 0,
  kIPlugAAXField_AudioOut,
  kIPlugAAXField_BufferLength,
  kIPlugAAXField_PrivateData,
  kIPlugAAXField_MIDI,
  kIPlugAAXField_Transport,
};
static_assert(offsetof(IPlugAAXRenderContext, private_data) == kIPlugAAXField_PrivateData * sizeof(void*));
static_assert(offsetof(IPlugAAXRenderContext, transport) == kIPlugAAXField_Transport * sizeof(void*));

// What one component gets; everything not set keeps these defaults (no MIDI node, no
// transport node, no bypass).
struct IPlugAAXComponentValues {
  uint32_t input_stem = kAAX_Stem_None;
  uint32_t output_stem = kAAX_Stem_None;
  AAX_CTypeID manufacturer_id = 0;
  AAX_CTypeID product_id = 0;
  AAX_CTypeID plugin_type_id = 0;
  bool can_bypass = false;
  bool local_midi_input = false;
  const char* midi_name = "";
  uint32_t midi_channel_mask = 0;
  bool transport_node = false;
  int32_t latency = 0;
};

// Adds one component with the kit's processing fields, properties and render routine to the
// effect. AAX_SUCCESS, or the OR of the failed calls' results (AAX_ERROR_NULL_OBJECT when the
// host gives no descriptor or property map; the component is then not added).
AAX_Result IPlugAAXDescribeComponent(AAX_IEffectDescriptor* effect, const IPlugAAXComponentValues& values);
