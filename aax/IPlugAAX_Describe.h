#pragma once
// What the module tells an AAX host about the instrument before any instance exists.
#include <vector>

#include "aax_descriptors.h"

// The identity values the description hands over.
struct aax_effect_values {
  const char* effect_name = "";          // names, split at line feeds
  const char* manufacturer_name = "";    // likewise
  const char* channel_io = "";           // "in-out" pieces split at spaces
  std::vector<AAX_CTypeID> plugin_type_ids;  // one per layout that reads, in order
  AAX_CTypeID manufacturer_id = 0;
  AAX_CTypeID product_id = 0;
  const char* midi_node_name = "";
  uint32_t midi_channel_mask = 0;
  uint32_t package_version = 0;
  const char* bundle_id = "";
};

// The instrument's values.
const aax_effect_values& ProductEffectValues();

// Describes one effect with the given values into the collection: AAX_SUCCESS, the OR of the
// failed calls' results, or AAX_ERROR_NULL_OBJECT when the collection gives no effect descriptor.
// Failures are reported to the host's assertion service.
AAX_Result DescribeEffect(AAX_ICollection* collection, const aax_effect_values& values);

// The instrument's description (called by the registration entry).
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
