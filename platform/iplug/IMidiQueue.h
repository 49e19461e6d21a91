#pragma once
#include <cstddef>
#include <vector>

#include "IMidiMsg.h"

// Time-ordered queue of MIDI messages: sorted by sample offset, stable for equal offsets.
// Storage is reserved up front so Add on the audio thread does not allocate until the
// queue is full, when it grows by whole steps.
class IMidiQueue {
 public:
  static constexpr int kGrowStep = 16384;

  explicit IMidiQueue(int size = kGrowStep);

  // Inserts after every waiting message with an offset <= msg's. False when no room could be had.
  bool Add(const IMidiMsg& msg);
  bool Empty() const { return mFront == mBack; }
  int ToDo() const { return static_cast<int>(mBack - mFront); }
  // Front message; only valid while !Empty().
  IMidiMsg* Peek() { return &mBuf[mFront]; }
  void Remove();
  // Moves the front message into msg and removes it, when its offset is at most last_offset.
  // Looking and removing in one step (under the caller's lock) means a message that another
  // thread adds ahead of the front is never removed in place of the one taken.
  bool TakeDue(int last_offset, IMidiMsg& msg);
  // Takes nFrames off every waiting offset (the block has been rendered) and compacts.
  void Flush(int nFrames);
  void Clear() { mFront = mBack = 0; }
  // Changes the capacity; waiting messages are kept (capacity never drops below them).
  bool Resize(int size);
  int GetSize() const { return static_cast<int>(mBuf.size()); }

 private:
  void Compact();
  std::vector<IMidiMsg> mBuf;
  size_t mFront = 0, mBack = 0;
};
