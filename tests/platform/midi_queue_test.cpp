#include <gtest/gtest.h>

#include <vector>

#include "IMidiQueue.h"

namespace {
std::vector<int> drain(IMidiQueue& q) {
  std::vector<int> out;
  while (!q.Empty()) {
    out.push_back(q.Peek()->mOffset * 100 + q.Peek()->mData1);
    q.Remove();
  }
  return out;
}
}  // namespace

TEST(MidiQueue, SortedByOffsetAndStableForEqualOffsets) {
  IMidiQueue q(4);
  q.Add(IMidiMsg(5, 0x90, 1, 1));
  q.Add(IMidiMsg(2, 0x90, 2, 1));
  q.Add(IMidiMsg(5, 0x90, 3, 1));
  q.Add(IMidiMsg(0, 0x90, 4, 1));
  q.Add(IMidiMsg(2, 0x90, 5, 1));  // grows past the first size
  EXPECT_EQ(q.ToDo(), 5);
  EXPECT_EQ(drain(q), (std::vector<int>{4, 202, 205, 501, 503}));
}

TEST(MidiQueue, FlushMovesWaitingMessagesIntoTheNextBlockAndResizeKeepsThem) {
  IMidiQueue q(8);
  q.Add(IMidiMsg(10, 0x90, 1, 1));
  q.Add(IMidiMsg(600, 0x90, 2, 1));
  q.Add(IMidiMsg(700, 0x90, 3, 1));
  q.Remove();
  q.Flush(512);
  ASSERT_EQ(q.ToDo(), 2);
  EXPECT_EQ(q.Peek()->mOffset, 88);
  EXPECT_TRUE(q.Resize(1));  // never below what waits
  EXPECT_GE(q.GetSize(), 2);
  EXPECT_TRUE(q.Resize(64));
  EXPECT_EQ(drain(q), (std::vector<int>{88 * 100 + 2, 188 * 100 + 3}));
}

TEST(MidiMsg, AccessorsAndMakers) {
  IMidiMsg m;
  m.MakeNoteOnMsg(60, 100, 7, 3);
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNoteOn);
  EXPECT_EQ(m.Channel(), 3);
  EXPECT_EQ(m.NoteNumber(), 60);
  EXPECT_EQ(m.Velocity(), 100);
  EXPECT_EQ(m.mOffset, 7);
  EXPECT_EQ(m.mSource, 0);
  m.MakePitchWheelMsg(0.0, 0);
  EXPECT_EQ(m.PitchWheel(), 0.0);
  m.MakePitchWheelMsg(1.0, 0);
  EXPECT_NEAR(m.PitchWheel(), 1.0, 1e-3);
  m.MakePitchWheelMsg(-1.0, 0);
  EXPECT_EQ(m.PitchWheel(), -1.0);
}

TEST(MidiQueue, TakeDueTakesTheFrontWithinTheBlockAndNothingElse) {
  IMidiQueue q(8);
  q.Add(IMidiMsg(300, 0x90, 1, 1));
  q.Add(IMidiMsg(600, 0x90, 2, 1));
  IMidiMsg m;
  ASSERT_TRUE(q.TakeDue(512, m));
  EXPECT_EQ(m.mData1, 1);
  // Added ahead of what waits while the taken message is being played: taken next, and the
  // message after it is still there.
  q.Add(IMidiMsg(20, 0x90, 3, 1));
  ASSERT_TRUE(q.TakeDue(512, m));
  EXPECT_EQ(m.mData1, 3);
  EXPECT_FALSE(q.TakeDue(512, m));  // due in a later block
  EXPECT_EQ(m.mData1, 3);           // untouched
  EXPECT_EQ(drain(q), (std::vector<int>{600 * 100 + 2}));
  EXPECT_FALSE(q.TakeDue(512, m));  // empty
  q.Add(IMidiMsg(512, 0x90, 4, 1));
  EXPECT_TRUE(q.TakeDue(512, m));  // the last frame's offset is still this block's
}

TEST(MidiMsg, BoundDataBytesKeepsKeyNumbersLowBitsAndClampsTheRest) {
  struct row {
    uint8_t status, d1, d2;
    uint8_t want1, want2;
  };
  const row rows[] = {
      {0x90, 200, 200, 72, 127},  // note-on: key wraps, velocity stays loud
      {0x80, 255, 128, 127, 127},
      {0xA0, 130, 255, 2, 127},    // poly pressure names a key too
      {0xB0, 192, 255, 127, 127},  // a controller number never turns into 64 (192 & 127)
      {0xB0, 64, 200, 64, 127},
      {0xE0, 255, 200, 127, 127},  // bend bytes are amounts
      {0xC0, 255, 255, 127, 127},
      {0x93, 60, 100, 60, 100},    // in range: untouched
      {0xB5, 1, 0, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.status) << " " << int(r.d1) << " " << int(r.d2));
    IMidiMsg m(7, r.status, r.d1, r.d2, 1);
    m.BoundDataBytes();
    EXPECT_EQ(m.mData1, r.want1);
    EXPECT_EQ(m.mData2, r.want2);
    EXPECT_EQ(m.mStatus, r.status);
    EXPECT_EQ(m.mOffset, 7);
    EXPECT_EQ(m.mSource, 1);
  }
}
