#pragma once
// Who the instrument is, for every build.
#include "IPlugBase.h"
#include "format_kinds.h"  // the format kinds the engine and the MIDI page know the builds by

namespace varnix_identity {

constexpr int kNumPresets = 14;
constexpr int kVersion = 0x010500;
constexpr const char* kVersionText = "v1.5.0";
constexpr const char* kEffectName = "ZORBIL TANQ Varnix";
constexpr const char* kProductName = "ZORBIL TANQ Varnix";
constexpr const char* kMfrName = "Qorvane Bazaars";
constexpr int kUniqueID = MakeFourCC('V', 'a', 'R', 'n');
constexpr int kMfrID = MakeFourCC('Z', 'o', 'T', 'a');
constexpr const char* kProductCode = "ztva";
constexpr const char* kDownloadProductCode = "ztvaq";
constexpr const char* kDataFileBaseName = "Instrument";

constexpr int kEditorWidth = 1250;
constexpr int kEditorHeight = 550;

// The VST3 build's hidden controller parameters, kept in the controller map by their ids.
constexpr int kHostIdSustain = MakeFourCC('s', 'u', 's', 't');
constexpr int kHostIdModWheel = MakeFourCC('m', 'o', 'd', 'w');
constexpr int kHostIdPitchBend = MakeFourCC('p', 'i', 't', 'b');
constexpr int kHostIdPreset = MakeFourCC('p', 'r', 's', 't');

plug_identity For(int format_kind, int nParams);

}  // namespace varnix_identity
