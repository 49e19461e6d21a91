#pragma once
// The objects an AAX host makes through an effect's creation routines, and what it hands a
// component's render routine: MIDI packets and the transport.
#include <cstdint>

#include "aax_types.h"

// Every object a creation routine returns; the host deletes it through this base.
class AAX_IObject {
 public:
  virtual ~AAX_IObject() = default;
};

// What the host tells an instance before it renders.
struct AAX_CHostSetup {
  double sample_rate = 0;
  int32_t max_frames = 0;  // the most frames one render call asks for
  uint32_t input_stem = kAAX_Stem_None;
  uint32_t output_stem = kAAX_Stem_None;
};

// The parameters object of an instance (creation routine of kind 0). Host's user-interface thread.
class AAX_IEffectParameters : public AAX_IObject {
 public:
  // Sample rate, block limit and the channel layout; the instance answers whether it takes them.
  virtual AAX_Result Initialize(const AAX_CHostSetup& setup) = 0;
  virtual AAX_Result GetNumberOfParameters(int32_t* count) = 0;
  virtual AAX_Result GetParameterNormalizedValue(int32_t index, double* value) = 0;
};

// The editor object of an instance (creation routine of kind 1).
class AAX_IEffectGUI : public AAX_IObject {};

using AAX_CCreationRoutine = AAX_IObject* (*)();

// MIDI a render call receives: complete messages of up to four bytes, frame-stamped.
struct AAX_CMidiPacket {
  uint32_t timestamp = 0;  // frames from the start of the block
  uint32_t length = 0;
  uint8_t data[4] = {};
};

struct AAX_CMidiStream {
  uint32_t count = 0;
  const AAX_CMidiPacket* packets = nullptr;
};

// The host transport as a render call sees it.
struct AAX_CTransportState {
  bool playing = false;
  double tempo = 120;
  int64_t sample_position = 0;
  double ppq_position = 0;
  int32_t numerator = 4;
  int32_t denominator = 4;
};

// A component's render routine: one call renders a batch of instances, each described by its
// processing context (whose layout the component's description gave in field indexes).
using AAX_CRenderRoutine = void (*)(void* const instances[], const void* instances_end);
