/*
 * Keeps the waiting messages in one vector, between mFront and mBack. Taking a message advances
 * mFront, Compact slides the waiting span back to index 0, and Add shifts later entries up one
 * slot to insert in offset order.
 */
#include "IMidiQueue.h"

#include <algorithm>
#include <new>

IMidiQueue::IMidiQueue(int size) { Resize(size); }

bool IMidiQueue::Resize(int size) {
  Compact();
  // A negative size counts as 0, and capacity never drops below the compacted count: Resize(0)
  // with 3 waiting keeps 3 slots.
  size_t want = std::max<size_t>(std::max(size, 0), mBack);
  try {
    mBuf.resize(want);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void IMidiQueue::Compact() {
  if (mFront == 0) return;
  std::move(mBuf.begin() + static_cast<std::ptrdiff_t>(mFront), mBuf.begin() + static_cast<std::ptrdiff_t>(mBack),
            mBuf.begin());
  mBack -= mFront;
  mFront = 0;
}

bool IMidiQueue::Add(const IMidiMsg& msg) {
  if (mBack == mBuf.size()) {
    Compact();
    // The queue grows only when compaction freed no slot.
    if (mBack == mBuf.size() && !Resize(static_cast<int>(mBuf.size()) + kGrowStep)) return false;
  }
  // Common case: later than everything waiting.
  size_t i = mBack;
  while (i > mFront && mBuf[i - 1].mOffset > msg.mOffset) {
    mBuf[i] = mBuf[i - 1];
    --i;
  }
  mBuf[i] = msg;
  ++mBack;
  return true;
}

void IMidiQueue::Remove() {
  if (!Empty()) ++mFront;
  // Once the queue is emptied both indices return to 0, so the next Add starts at the front
  // without a compaction.
  if (mFront == mBack) mFront = mBack = 0;
}

bool IMidiQueue::TakeDue(int last_offset, IMidiMsg& msg) {
  if (Empty() || mBuf[mFront].mOffset > last_offset) return false;
  msg = mBuf[mFront];
  Remove();
  return true;
}

void IMidiQueue::Flush(int nFrames) {
  // A message not yet taken moves into the next block: offset 600 after Flush(512) becomes 88.
  for (size_t i = mFront; i < mBack; ++i) mBuf[i].mOffset -= nFrames;
  Compact();
}
