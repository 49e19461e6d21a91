/*
 * Builds the bend and extrapolation ratio tables once, on the first call to get, as a
 * function-local static; the render then only reads them.
 */
#include "pitch_tables.h"

#include <cmath>

namespace {
double rounded(double v, double scale) { return std::round(v * scale) / scale; }
}  // namespace

// Row 0 of low and high stays zero, since PlanVoice clamps the interval to 1..12.
pitch_tables::pitch_tables() : up(), down(), low(), high() {
  for (int j = 0; j < 24; ++j) {
    up[j] = rounded(std::pow(2.0, (j + 1) / 12.0) - 1, 1e4);
    down[j] = rounded(1 - std::pow(2.0, -(j + 1) / 12.0), 1e6);
  }
  for (int i = 1; i <= 12; ++i) {
    double span = std::pow(2.0, i / 12.0) - 1;
    for (int j = 0; j < 72; ++j) low[i][j] = rounded(std::pow(2.0, -(j + 1) / 12.0) * span, 1e6);
    for (int j = 0; j < 84; ++j) high[i][j] = rounded(std::pow(2.0, (j - 11) / 12.0) * span, 1e6);
  }
}

const pitch_tables& pitch_tables::get() {
  static const pitch_tables t;
  return t;
}
