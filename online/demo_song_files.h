#pragma once
// Names and times of the demo songs.
#include <cstddef>
#include <cstdint>

// The song clock wraps every 2^20 seconds.
constexpr int32_t kDemoClockCycleMs = 1048576 * 1000;

// "preset-00.mid" .. "preset-11.mid" for presets 0..11; every other index (the custom preset
// 13 included) plays "preset-12.mid".
const char* demo_song_file_name(int preset);

// data_folder followed by the song's file name, in out (size bytes). False, and out empty,
// when it does not fit.
bool demo_song_path(const char* data_folder, int preset, char* out, std::size_t size);

// Milliseconds from start to now on the wrapping song clock.
int32_t demo_elapsed_ms(int32_t now, int32_t start);
