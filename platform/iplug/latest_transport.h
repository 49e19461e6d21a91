#pragma once
// The host's transport as of the last block: stored by the audio thread, copied by the worker.
// The audio thread keeps the previous one rather than wait while the worker copies.
#include <mutex>

template <class Transport>
class latest_transport {
 public:
  void TryStore(const Transport& t) {
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    mValue = t;
    mStored = true;
  }
  // False, with out untouched, until a block has brought one.
  bool Copy(Transport& out) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mStored) return false;
    out = mValue;
    return true;
  }

 private:
  mutable std::mutex mMutex;
  Transport mValue{};
  bool mStored = false;
};
