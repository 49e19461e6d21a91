#pragma once

// The kit's host transport record, with its defaults.
struct ITimeInfo {
  double mTempo = 120;
  double mSamplePos = -1;
  double mPPQPos = -1;
  double mLastBar = -1;
  double mCycleStart = -1;
  double mCycleEnd = -1;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};
