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
