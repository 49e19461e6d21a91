/*
 * Maps a preset to its demo-song file name, joins that name to a data folder, and measures time on
 * the wrapping song clock.
 */
#include "demo_song_files.h"

#include <cstdio>

const char* demo_song_file_name(int preset) {
  static const char* const kNames[13] = {
      "preset-00.mid", "preset-01.mid", "preset-02.mid", "preset-03.mid", "preset-04.mid",
      "preset-05.mid", "preset-06.mid", "preset-07.mid", "preset-08.mid", "preset-09.mid",
      "preset-10.mid", "preset-11.mid", "preset-12.mid",
  };
  // Index 12 and anything outside 0..11, such as 13 or -1, fall back to the last name.
  return preset >= 0 && preset <= 11 ? kNames[preset] : kNames[12];
}

bool demo_song_path(const char* data_folder, int preset, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  const int n = std::snprintf(out, size, "%s%s", data_folder ? data_folder : "", demo_song_file_name(preset));
  // snprintf returns the length it needed, so n equal to size means the name was cut, and the cut
  // path is wiped.
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

int32_t demo_elapsed_ms(int32_t now, int32_t start) {
  int32_t d = now - start;  // both lie in 0 .. kDemoClockCycleMs - 1
  // Example: start 1048575000 and now 1000 give -1048574000, plus the cycle gives 2000.
  if (d < 0) d += kDemoClockCycleMs;
  return d;
}
