/*
 * Builds one component for an effect: gets a component descriptor, adds the kit's context fields
 * at their IPlugAAXField indexes, fills a property map with stems, IDs, bypass and latency, binds
 * IPlugAAX::RenderInstances to that map, and then adds the component to the effect.
 */
#include "iplug_aax_component.h"

#include "IPlugAAX.h"

AAX_Result IPlugAAXDescribeComponent(AAX_IEffectDescriptor* effect, const IPlugAAXComponentValues& values) {
  if (!effect) return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;

  // Results are ORed, not returned at the first failure, so every step runs; any negative code
  // keeps the sum negative, though different codes blend together.
  AAX_Result err = AAX_SUCCESS;
  if (values.local_midi_input)
    err |= component->AddMIDINode(kIPlugAAXField_MIDI, kAAX_MIDINode_LocalInput, values.midi_name ? values.midi_name : "",
                                  values.midi_channel_mask);
  if (values.transport_node) err |= component->AddTransportNode(kIPlugAAXField_Transport);
  err |= component->AddAudioIn(kIPlugAAXField_AudioIn);
  err |= component->AddAudioOut(kIPlugAAXField_AudioOut);
  err |= component->AddAudioBufferLength(kIPlugAAXField_BufferLength);
  // The private data field is one pointer wide, matching the private_data member of the render
  // context.
  err |= component->AddPrivateData(kIPlugAAXField_PrivateData, static_cast<int32_t>(sizeof(AAX_IEffectParameters*)));

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // Without a property map nothing further is added, not even the component, and the null-object
  // code joins earlier failures.
  if (!properties) return err | AAX_ERROR_NULL_OBJECT;
  err |= properties->AddProperty(kAAX_Property_InputStemFormat, static_cast<AAX_CPropertyValue>(values.input_stem));
  err |= properties->AddProperty(kAAX_Property_OutputStemFormat, static_cast<AAX_CPropertyValue>(values.output_stem));
  err |= properties->AddProperty(kAAX_Property_CanBypass, values.can_bypass ? 1 : 0);
  err |= properties->AddProperty(kAAX_Property_ManufacturerID, static_cast<AAX_CPropertyValue>(values.manufacturer_id));
  err |= properties->AddProperty(kAAX_Property_ProductID, static_cast<AAX_CPropertyValue>(values.product_id));
  err |= properties->AddProperty(kAAX_Property_NativePlugInID, static_cast<AAX_CPropertyValue>(values.plugin_type_id));
  err |= properties->AddProperty(kAAX_Property_LatencyContribution, values.latency);
  err |= component->AddRenderRoutine(&IPlugAAX::RenderInstances, properties);

  err |= effect->AddComponent(component);
  return err;
}
