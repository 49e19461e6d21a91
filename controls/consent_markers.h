#pragma once
// The consent marker files in the data folder: their existence records that the user accepted
// the licence and chose full or basic usage statistics. Their content is never read.
#include <cstddef>

namespace consent_markers {

enum class consent { none, basic, full };

constexpr const char* kFullName = "telemetry_full_accepted";
constexpr const char* kBasicName = "telemetry_basic_accepted";
constexpr size_t kMarkerSize = 1024;
constexpr size_t kPathSize = 2048;

// "<data folder><name>.ZorbilTanqData"; false when it does not fit.
bool MarkerPath(const char* data_folder, bool full, char* path, size_t capacity);
// Writes the 1024-byte marker (the data-file header, then zero bytes), creating missing
// folders; false when it could not be written whole, and then the file it opened is removed
// again, so no marker is left.
bool WriteMarker(const char* data_folder, bool full);
// Which marker opens for reading. When both do, the basic choice wins: the user chose to
// share less at least once.
consent ReadConsent(const char* data_folder);

}  // namespace consent_markers
