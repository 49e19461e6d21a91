#pragma once
// The builds the engine and the MIDI page tell apart (the engine's format_kind).

namespace varnix_identity {

constexpr int kFormatVST3 = 1;
constexpr int kFormatAAX = 4;
constexpr int kFormatStandalone = 5;

}  // namespace varnix_identity
