// The meter's dB table and its two-bitmap drawing.
#include "IvandrilMeterControl.h"

#include <cmath>

#include "IGraphics.h"

namespace {
struct level_row {
  float db;
  double level;
};
// Tested from the top; there is no row for -9 dB, so -10 to -8 dB shows 53.
constexpr level_row kLevels[] = {
    {3, 100}, {2, 95},   {1, 90},   {0, 85},   {-1, 80},  {-2, 78},  {-3, 74},  {-4, 70},
    {-5, 66}, {-6, 63},  {-7, 60},  {-8, 56},  {-10, 53}, {-11, 51}, {-12, 47}, {-13, 46},
    {-14, 44}, {-15, 43}, {-16, 39}, {-18, 35}, {-20, 32}, {-23, 27}, {-27, 24}, {-30, 21},
};
}  // namespace

IvandrilMeterControl::IvandrilMeterControl(IPlugBase* pPlug, int, int, const IBitmap& lit, const IBitmap& cover)
    : IBitmapControl(pPlug, 1219, 168, lit), mBarHeight(lit.H), mCover(cover) {}

double IvandrilMeterControl::LevelForPeak(double peak) {
  const float p = static_cast<float>(peak);
  // A zero peak gives -inf and a NaN compares false: both fall through to 0.
  const float d = 10.0f * std::log10(p * p);
  for (const level_row& row : kLevels)
    if (d >= row.db) return row.level;
  return 0.0;
}

void IvandrilMeterControl::SetLevel(double peak) {
  // The worker writes the level every pass; an unchanged level, silence above all, costs no redraw.
  const double level = LevelForPeak(peak);
  if (mLevel.exchange(level, std::memory_order_relaxed) != level) mChanged.store(true, std::memory_order_relaxed);
}

bool IvandrilMeterControl::Draw(IGraphics* pGraphics) {
  IBitmapControl::Draw(pGraphics);
  const double h = mBarHeight;
  IRECT cover(mRECT.L + 5, mRECT.T + 4, mRECT.R + 5, mRECT.T + 4 + static_cast<int>(h - h * GetLevel() / 100));
  pGraphics->DrawBitmap(&mCover, &cover, 1, &mBlend);
  mChanged.store(false, std::memory_order_relaxed);
  return true;
}
