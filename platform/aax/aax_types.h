#pragma once
// Result codes, identifiers and the constants the AAX description layer shares. Values a host
// relies on (null object, category, stem formats) are the platform's; the rest are our own
// and live only here.
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;          // four-character codes
using AAX_CPropertyValue = int32_t;
using AAX_CFieldIndex = int32_t;       // a field of a component's processing context

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
// Our own codes: a call this layer does not offer, and an argument it refuses.
constexpr AAX_Result AAX_ERROR_UNIMPLEMENTED = -29001;
constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -29002;
// Our own codes: ACFCanUnloadNow while objects of the module still live; a call that failed inside.
constexpr AAX_Result AAX_ERROR_OBJECTS_ALIVE = -29003;
constexpr AAX_Result AAX_ERROR_INTERNAL = -29004;

constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d) {
  return (static_cast<AAX_CTypeID>(static_cast<uint8_t>(a)) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<uint8_t>(c)) << 8) | static_cast<AAX_CTypeID>(static_cast<uint8_t>(d));
}

// Effect categories.
constexpr uint32_t kAAX_Category_SoftwareInstrument = 2048;

// Stem formats: a layout index in the upper 16 bits, the channel count in the lower 16.
constexpr uint32_t AAX_StemFormat(int16_t layout_index, uint16_t channels) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(layout_index)) << 16) | channels;
}
constexpr uint32_t AAX_StemChannels(uint32_t stem) { return stem & 0xFFFF; }
constexpr uint32_t kAAX_Stem_Mono = AAX_StemFormat(0, 1);
constexpr uint32_t kAAX_Stem_Stereo = AAX_StemFormat(1, 2);
constexpr uint32_t kAAX_Stem_3 = AAX_StemFormat(2, 3);
constexpr uint32_t kAAX_Stem_4 = AAX_StemFormat(4, 4);
constexpr uint32_t kAAX_Stem_5 = AAX_StemFormat(5, 5);
constexpr uint32_t kAAX_Stem_6 = AAX_StemFormat(6, 6);
constexpr uint32_t kAAX_Stem_7 = AAX_StemFormat(8, 7);
constexpr uint32_t kAAX_Stem_8 = AAX_StemFormat(12, 8);
constexpr uint32_t kAAX_Stem_None = AAX_StemFormat(-100, 0);
static_assert(kAAX_Stem_Stereo == 0x10002 && kAAX_Stem_8 == 0xC0008 && kAAX_Stem_None == 0xFF9C0000);

// Kinds of creation routine an effect descriptor takes.
enum AAX_ECreationKind : int32_t {
  kAAX_Create_EffectParameters = 0,
  kAAX_Create_EffectGUI = 1,
};

// Kinds of MIDI node a component may have (our own values).
enum AAX_EMIDINodeKind : int32_t {
  kAAX_MIDINode_LocalInput = 1,
  kAAX_MIDINode_GlobalInput = 2,
};

// Properties of a component (our own identifiers).
enum AAX_EProperty : int32_t {
  kAAX_Property_InputStemFormat = 1,
  kAAX_Property_OutputStemFormat = 2,
  kAAX_Property_CanBypass = 3,
  kAAX_Property_ManufacturerID = 4,
  kAAX_Property_ProductID = 5,
  kAAX_Property_NativePlugInID = 6,
  kAAX_Property_LatencyContribution = 7,
};

// Flag of an assertion report.
constexpr int32_t kAAX_Assert_Log = 1;
