/*
 * Answers lookups into two fixed tables: the velocity curves held here and the neck-dot
 * coordinates shared with the editor. Each lookup refuses out-of-range indexes rather than reading
 * past its table.
 */
#include "instrument_tables.h"

#include "editor_positions.h"

namespace {

// The row is the velocity preset and column 10 is its gain, so preset 3 gives map 0.12 to 1.0 with
// gain 0.5.
const double kCurves[7][11] = {
    // ten map values, then the gain
    {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.75},
    {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.0, 1.0, 0.6},
    {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.71, 0.8, 0.9, 1.0, 0.75},
    {0.12, 0.14, 0.18, 0.22, 0.32, 0.64, 0.8, 0.88, 0.9, 1.0, 0.5},
    {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.9},
    {0.01, 0.02, 0.03, 0.04, 0.08, 0.1, 0.15, 0.2, 0.25, 0.3, 1.0},
    {0.1, 0.12, 0.16, 0.2, 0.25, 0.35, 0.5, 0.7, 0.8, 1.0, 0.75},
};

}  // namespace

// On false, map and gain are left untouched.
bool velocity_curve(int preset, double map[10], double* gain) {
  if (preset < 0 || preset > 6 || !map || !gain) return false;
  for (int k = 0; k < 10; ++k) map[k] = kCurves[preset][k];
  *gain = kCurves[preset][10];
  return true;
}

int neck_dot_position(int string, int fret, int axis) {
  // String 6 has no dots on the picture.
  if (string < 0 || string > 5 || fret < 0 || fret > 24) return 0;
  using editor_positions::kFretX;
  using editor_positions::kFretY;
  // An x ignores the string once it is in range: fret 12 gives 512 on strings 0-5. Any other axis
  // gives 0.
  return axis == 0 ? kFretX[fret] : (axis == 1 ? kFretY[string][fret] : 0);
}
