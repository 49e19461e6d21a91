/*
 * Sets up a parameter and moves its value between the plain range and the normalised 0..1 scale,
 * where the shape exponent bends the mapping. SetNormalized and GetNormalized are inverses of each
 * other within the range.
 */
#include "IParam.h"

#include <algorithm>

IParam& IParam::operator=(const IParam& o) {
  mType = o.mType;
  mName = o.mName;
  mLabel = o.mLabel;
  mGroup = o.mGroup;
  // The atomic members cannot be copy-assigned, so each one is loaded from o and stored here.
  mValue = o.Value();
  mMin = o.mMin;
  mMax = o.mMax;
  mDefault = o.mDefault;
  mStep = o.mStep;
  mShape = o.mShape;
  mDisplayPrecision = o.mDisplayPrecision;
  mCanAutomate = o.mCanAutomate;
  mNormLower = o.NormalizedLower();
  mNormUpper = o.NormalizedUpper();
  mLimitsEnabled = o.LimitsEnabled();
  return *this;
}

void IParam::InitDouble(const char* name, double default_value, double min, double max, double step,
                        const char* label, const char* group, double shape) {
  if (mType == kTypeNone) mType = kTypeDouble;
  mName = std::string(name ? name : "").substr(0, 31);
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mMin = min;
  mStep = step;
  mDefault = default_value;
  mValue = default_value;
  // The range never collapses when step is positive: min 5, max 5, step 1 gives max 6.
  mMax = std::max(max, min + step);
  mDisplayPrecision = 0;
  // Counts the decimal places of step: a step of 0.5 becomes 5 after one multiply, so the
  // precision is 1. Six is the cap for steps that never become whole.
  for (double s = step; mDisplayPrecision < 6 && s != std::floor(s); s *= 10) ++mDisplayPrecision;
  if (shape != 0) mShape = shape;
}

void IParam::Set(double v) {
  if (!std::isfinite(v)) return;
  mValue = std::clamp(v, mMin, mMax);
}

void IParam::SetNormalized(double x) {
  if (!std::isfinite(x)) return;
  if (LimitsEnabled() && (x > NormalizedUpper() || x < NormalizedLower())) return;
  // For example, min 0, max 100, shape 2 and x 0.5 give 25.
  double v = mMin + (mMax - mMin) * std::pow(x, mShape);
  mValue = std::min(v, mMax);
}

double IParam::GetNormalized() const {
  if (mMax == mMin) return 0;
  double v = std::clamp(Value(), mMin, mMax);
  // Applies the inverse exponent: 25 in 0..100 with shape 2 gives (0.25)^(1/2) = 0.5.
  return std::pow((v - mMin) / (mMax - mMin), 1.0 / mShape);
}
