#pragma once
#include <atomic>
#include <cmath>
#include <string>

// One plug-in parameter. Every parameter of this instrument is a continuous double; the
// normalised limits (used by two parameters) bound what a normalised set accepts.
// The value and the limits are atomic: a host reads and writes values from its user-interface
// thread while the audio thread applies changes.
class IParam {
 public:
  enum EParamType { kTypeNone, kTypeDouble };

  IParam() = default;
  IParam(const IParam& o) { *this = o; }
  IParam& operator=(const IParam& o);

  void InitDouble(const char* name, double default_value, double min, double max, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);

  // Plain set: clamps to the range, ignores the normalised limits.
  void Set(double v);
  // Normalised set: ignored outside enabled limits; value = min + (max - min) x^shape, capped at max.
  void SetNormalized(double x);
  double GetNormalized() const;
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  // Rounded to the nearest whole number, halves away from zero.
  int Int() const { return static_cast<int>(std::lround(Value())); }

  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault() const { return mDefault; }
  double GetStep() const { return mStep; }
  double GetShape() const { return mShape; }
  int GetPrecision() const { return mDisplayPrecision; }
  EParamType Type() const { return mType; }
  const char* GetNameForHost() const { return mName.c_str(); }
  const char* GetLabelForHost() const { return mLabel.c_str(); }

  bool GetCanAutomate() const { return mCanAutomate; }
  void SetCanAutomate(bool can) { mCanAutomate = can; }

  void SetNormalizedLimits(double lower, double upper, bool enabled) {
    mNormLower = lower;
    mNormUpper = upper;
    mLimitsEnabled = enabled;
  }
  double NormalizedLower() const { return mNormLower.load(std::memory_order_relaxed); }
  double NormalizedUpper() const { return mNormUpper.load(std::memory_order_relaxed); }
  bool LimitsEnabled() const { return mLimitsEnabled.load(std::memory_order_relaxed); }

 private:
  EParamType mType = kTypeNone;
  std::string mName, mLabel, mGroup;
  std::atomic<double> mValue{0};
  double mMin = 0, mMax = 1, mDefault = 0, mStep = 1, mShape = 1.0;
  int mDisplayPrecision = 0;
  bool mCanAutomate = true;
  std::atomic<double> mNormLower{0.0}, mNormUpper{1.0};
  std::atomic<bool> mLimitsEnabled{false};
};
