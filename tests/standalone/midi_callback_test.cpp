// The MIDI input callback as the MIDI library calls it (message lengths, the channel filter,
// the bound on what waits), and the hand-over to the audio thread, which gives the messages
// to the plug-in object under its lock before each block.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio_devices.h"
#include "recording_plug.h"

namespace {

class MidiCallbackTest : public ShellTest {
 protected:
  void Deliver(std::vector<unsigned char> bytes) { MidiInputCallback(0.0, &bytes, nullptr); }
  void HandOver() {
    critical_section_guard lock(recorder.mMutex);
    DeliverPendingMidi(&recorder);
  }
};

TEST_F(MidiCallbackTest, MessagesOfOneToThreeBytes) {
  Deliver({0xF8});
  Deliver({0xC0, 5});
  Deliver({0x90, 60, 100});
  HandOver();
  ASSERT_EQ(recorder.midi.size(), 3u);
  const int expect[3][3] = {{0xF8, 0, 0}, {0xC0, 5, 0}, {0x90, 60, 100}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.midi[i].mOffset, 0);
    EXPECT_EQ(recorder.midi[i].mStatus, expect[i][0]);
    EXPECT_EQ(recorder.midi[i].mData1, expect[i][1]);
    EXPECT_EQ(recorder.midi[i].mData2, expect[i][2]);
  }
}

TEST_F(MidiCallbackTest, EmptyAndLongMessagesAreDropped) {
  testing::internal::CaptureStderr();
  Deliver({});
  Deliver({0x90, 60, 100, 0});
  Deliver({0xF0, 1, 2, 3, 4, 0xF7});
  MidiInputCallback(0.0, nullptr, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  HandOver();
  EXPECT_TRUE(recorder.midi.empty());
  EXPECT_EQ(err, "NOT EXPECTING 4 midi callback msg len\nNOT EXPECTING 6 midi callback msg len\n");
}

TEST_F(MidiCallbackTest, InputChannelFilterLooksAtTheLowBitsOfEveryStatus) {
  struct {
    uint16_t inchan;
    unsigned char status;
    bool passes;
  } cases[] = {
      {0, 0x90, true},  {0, 0x9F, true},  {3, 0x92, true},  {3, 0x90, false}, {3, 0xB2, true},
      {3, 0xF2, true},  // song position: its low bits read as channel 3
      {3, 0xF0, false}, {16, 0x9F, true}, {16, 0x90, false},
      // No message has a channel past 16: such a filter passes all, as 0 does.
      {17, 0x90, true},  {17, 0x9F, true}, {4464, 0x95, true},  // 4464: 70000 kept in 16 bits
  };
  for (const auto& c : cases) {
    recorder.midi.clear();
    StoreInputChannel(settings, c.inchan);
    Deliver({c.status, 64, 100});
    HandOver();
    EXPECT_EQ(recorder.midi.size(), c.passes ? 1u : 0u) << "inchan " << c.inchan << " status " << int(c.status);
  }
}

TEST_F(MidiCallbackTest, WithoutAPlugInNothingIsTaken) {
  callback_target = nullptr;
  Deliver({0x90, 60, 100});
  callback_target = &recorder;
  HandOver();
  EXPECT_TRUE(recorder.midi.empty());
}

TEST_F(MidiCallbackTest, WhileNothingRendersTheBacklogIsBounded) {
  for (int i = 0; i < 3 * kMidiBacklogLimit; ++i) Deliver({0x90, static_cast<unsigned char>(i % 128), 100});
  HandOver();
  ASSERT_EQ(recorder.midi.size(), static_cast<size_t>(kMidiBacklogLimit));
  for (size_t i = 0; i < recorder.midi.size(); ++i) ASSERT_EQ(recorder.midi[i].mData1, i % 128);  // the first ones
  Deliver({0x80, 60, 0});  // room again
  HandOver();
  EXPECT_EQ(recorder.midi.size(), static_cast<size_t>(kMidiBacklogLimit) + 1);
}

TEST_F(MidiCallbackTest, TheAudioThreadHandsMessagesOverBeforeTheBlockUnderTheLock) {
  SetSettingText(settings.sigvs, "32");
  PrepareAudioStream(48000, 64);
  std::vector<double> out(128);
  recorder.buffer = out.data();
  Deliver({0x90, 60, 100});  // waits through the silent start
  for (int i = 0; i < 51; ++i) AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
  EXPECT_TRUE(recorder.midi.empty());
  Deliver({0x90, 64, 100});
  AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
  ASSERT_EQ(recorder.renders.size(), 2u);
  EXPECT_EQ(recorder.renders[0].midi_before, 2u);
  EXPECT_EQ(recorder.midi.size(), 2u);
  EXPECT_TRUE(recorder.midi_locked);
}

TEST_F(MidiCallbackTest, WhatCameInBeforeTheStreamStartedIsDropped) {
  SetSettingText(settings.sigvs, "32");
  Deliver({0x90, 60, 100});  // no stream: it would wait, and play with the next stream's start
  Deliver({0x90, 62, 100});
  PrepareAudioStream(48000, 64);
  std::vector<double> out(128);
  recorder.buffer = out.data();
  for (int i = 0; i < 10; ++i) AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
  Deliver({0x90, 64, 100});  // in the silent start: kept for the first block
  for (int i = 10; i < 52; ++i) AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
  ASSERT_EQ(recorder.midi.size(), 1u);
  EXPECT_EQ(recorder.midi[0].mData1, 64);
}

TEST_F(MidiCallbackTest, AfterStopNothingIsTaken) {
  StopMidiInputDelivery();
  Deliver({0x90, 60, 100});
  StartMidiInputDelivery();
  HandOver();
  EXPECT_TRUE(recorder.midi.empty());
  Deliver({0x90, 60, 100});
  HandOver();
  EXPECT_EQ(recorder.midi.size(), 1u);
}

TEST_F(MidiCallbackTest, MidiAudioAndMainThreadsTogether) {
  // The MIDI thread sends while the audio thread renders and the main thread changes the
  // channel filter and copies the record, as the preferences dialog does.
  SetSettingText(settings.sigvs, "16");
  PrepareAudioStream(48000, 64);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<double> out(128);
    recorder.buffer = out.data();
    // Past the silent start-up callbacks however fast the MIDI thread was, so that the last
    // callback renders and takes what is left.
    int calls = 0;
    for (; !done.load() || calls < 60; ++calls) AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
    AudioCallback(out.data(), nullptr, 64, 0, 0, nullptr);
  });
  std::thread midi([&] {
    for (int i = 0; i < 16000; ++i) {
      Deliver({0x90, static_cast<unsigned char>(i % 128), static_cast<unsigned char>((i / 128) % 128)});
      Deliver({0x91, 1, 1});
      if (i % 64 == 0) std::this_thread::yield();
    }
  });
  AppSettings copy;
  for (int i = 0; i < 2000; ++i) {
    StoreInputChannel(settings, static_cast<uint16_t>(i % 2));
    CopySettings(copy, settings);
  }
  midi.join();
  done.store(true);
  audio.join();
  // Channel-1 notes arrive in the order sent, whatever the filter was doing meanwhile.
  int last = -1;
  for (const IMidiMsg& m : recorder.midi) {
    if (m.mStatus != 0x90) continue;
    const int index = m.mData2 * 128 + m.mData1;
    ASSERT_GT(index, last);
    last = index;
  }
  EXPECT_GT(last, 0);
  EXPECT_TRUE(recorder.midi_locked);
}

}  // namespace
