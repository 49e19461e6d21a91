#pragma once
#include <vector>

#include "IParam.h"

// The kit's plug-in base: parameters and the controller map that the engine reads.
class IPlugBase {
 public:
  static constexpr int kCCMapSize = 130;  // 0-127 controllers, 128 aftertouch, 129 pitch bend

  explicit IPlugBase(int nParams) : mParams(static_cast<size_t>(nParams > 0 ? nParams : 0)) {
    for (int& e : mCCMap) e = -1;
  }
  virtual ~IPlugBase() = default;

  int NParams() const { return static_cast<int>(mParams.size()); }
  // Null for an index outside the table.
  IParam* GetParam(int idx) { return (idx >= 0 && idx < NParams()) ? &mParams[static_cast<size_t>(idx)] : nullptr; }

  int mCCMap[kCCMapSize];

 protected:
  std::vector<IParam> mParams;
};
