#pragma once
#include <string>

// One plug-in parameter: a continuous double with its range, default and step.
class IParam {
 public:
  void InitDouble(const char* name, double default_value, double min, double max, double step) {
    mName = name ? name : "";
    mMin = min;
    mMax = max;
    mDefault = default_value;
    mStep = step;
    Set(default_value);
  }
  void Set(double v) { mValue = v < mMin ? mMin : (v > mMax ? mMax : v); }
  double Value() const { return mValue; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault() const { return mDefault; }
  double GetStep() const { return mStep; }
  const char* GetNameForHost() const { return mName.c_str(); }

 private:
  std::string mName;
  double mValue = 0, mMin = 0, mMax = 1, mDefault = 0, mStep = 1;
};
