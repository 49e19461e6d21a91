#pragma once
// The host's transport as of the last block: stored by the audio thread, copied by the worker.
// Three slots: the writer fills its own and swaps it in as the newest, the readers swap the
// newest out for theirs, so the writer never waits and no record it stored is skipped over.
#include <atomic>
#include <mutex>

template <class Transport>
class latest_transport {
 public:
  // One writer at a time (the audio thread, under the plug-in lock).
  void Store(const Transport& t) {
    mSlots[mBack] = t;
    mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & kIndex;
  }
  // Any thread. False, with out untouched, until a block has brought one.
  bool Copy(Transport& out) const {
    std::lock_guard<std::mutex> lock(mReaders);
    if (mMiddle.load(std::memory_order_acquire) & kFresh) {
      mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndex;
      mStored = true;
    }
    if (!mStored) return false;
    out = mSlots[mFront];
    return true;
  }

 private:
  static constexpr int kIndex = 3, kFresh = 4;
  mutable Transport mSlots[3]{};
  int mBack = 0;                       // the writer's slot
  mutable std::atomic<int> mMiddle{1};  // the newest slot, kFresh until a reader takes it
  mutable int mFront = 2;              // the readers' slot, under mReaders
  mutable bool mStored = false;        // under mReaders
  mutable std::mutex mReaders;
};
