// The audio callback driven as the audio library drives it: buffers of N frames, left then
// right, after PrepareAudioStream set up the stream.
#include <gtest/gtest.h>

#include <vector>

#include "audio_devices.h"
#include "recording_plug.h"

namespace {

class AudioCallbackTest : public ShellTest {
 protected:
  // One callback into a buffer that holds exactly 2 x frames samples (so ASan sees any write
  // past it), filled with junk first as a device buffer may be.
  std::vector<double> Callback(unsigned frames, unsigned status = 0) {
    // Every sample starts as 7.0, a value no render writes, so a later check against 7.0 shows any
    // frame the callback skipped.
    std::vector<double> out(2 * static_cast<size_t>(frames), 7.0);
    recorder.buffer = out.data();
    EXPECT_EQ(AudioCallback(out.data(), nullptr, frames, 0.0, status, nullptr), 0);
    return out;
  }
  void SkipSilentCallbacks(unsigned frames) {
    // The first 51 callbacks after a prepare stay silent and render nothing. Clearing the record
    // afterwards means the next callback's renders are the only ones counted.
    for (int i = 0; i < 51; ++i) Callback(frames);
    recorder.renders.clear();
  }
};

TEST_F(AudioCallbackTest, FiftyOneSilentCallbacksThenALinearFadeScaledByAQuarter) {
  SetSettingText(settings.sigvs, "32");
  // Block 32 divides the 256-frame buffer, so the block size is kept as the setting gives it.
  ASSERT_EQ(PrepareAudioStream(48000, 256), 32u);
  for (int k = 0; k < 51; ++k) {
    std::vector<double> out = Callback(256);
    for (double v : out) ASSERT_EQ(v, 0.0) << "callback " << k;
  }
  EXPECT_TRUE(recorder.renders.empty());

  std::vector<double> out = Callback(256);
  ASSERT_FALSE(recorder.renders.empty());
  for (unsigned i = 0; i < 256; ++i) {
    // The fade over one buffer: frame 0 gets 0.25/256 ≈ 0.000977, and frame 255 gets 0.25 ×
    // 256/256 = 0.25 exactly. The right half must equal the left.
    const double gain = (i + 1) / 256.0;
    EXPECT_NEAR(out[i], 0.25 * gain, 1e-12) << i;
    EXPECT_EQ(out[i], out[256 + i]) << i;
  }
  EXPECT_EQ(out[255], 0.25);

  // Once the fade is done a plug-in output of 1.0 reaches the device as 0.25, exactly.
  out = Callback(256);
  for (double v : out) ASSERT_EQ(v, 0.25);
}

TEST_F(AudioCallbackTest, Buffer512WithBlock32RendersSixteenBlocksUnderTheLock) {
  SetSettingText(settings.sigvs, "32");
  ASSERT_EQ(PrepareAudioStream(48000, 512), 32u);
  EXPECT_EQ(recorder.GetBlockSize(), 32);
  EXPECT_EQ(recorder.GetSampleRate(), 48000);
  SkipSilentCallbacks(512);
  Callback(512);
  // 512 frames / 32 per block = 16 renders in one callback.
  ASSERT_EQ(recorder.renders.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    const auto& r = recorder.renders[static_cast<size_t>(k)];
    // The buffer is planar: left occupies offsets 0..511 and right starts at 512. So block k reads
    // left at 32k and right at 512 + 32k.
    EXPECT_EQ(r.left, 32 * k);
    EXPECT_EQ(r.right, 512 + 32 * k);
    EXPECT_EQ(r.frames, 32);
    EXPECT_TRUE(r.locked);
    EXPECT_TRUE(r.no_inputs);
  }
}

// Any sigvs that is not a positive divisor of the buffer gives the whole buffer as the block: 1024
// is too large, 48 does not divide 256, and 0, empty, -32 and abc are not usable. Divisors are
// kept, for example 32 for a buffer of 96 (3 blocks) and 1 for a buffer of 64 (64 blocks).
TEST_F(AudioCallbackTest, BlockSizeAlwaysDividesTheDeviceBuffer) {
  struct {
    const char* sigvs;
    unsigned buffer, block;
  } cases[] = {
      {"32", 256, 32},   {"256", 256, 256}, {"1024", 256, 256}, {"0", 256, 256}, {"", 256, 256},
      {"-32", 256, 256}, {"abc", 256, 256}, {"48", 256, 256},   {"1", 64, 1},    {"32", 96, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sigvs \"") + c.sigvs + "\", buffer " + std::to_string(c.buffer));
    SetSettingText(settings.sigvs, c.sigvs);
    ASSERT_EQ(PrepareAudioStream(44100, c.buffer), c.block);
    EXPECT_EQ(recorder.GetBlockSize(), static_cast<int>(c.block));
    SkipSilentCallbacks(c.buffer);
    for (int k = 0; k < 3; ++k) {
      recorder.renders.clear();
      std::vector<double> out = Callback(c.buffer);
      // Blocks must cover the buffer back to back from offset 0, each exactly one block long.
      ASSERT_EQ(recorder.renders.size(), c.buffer / c.block);
      ptrdiff_t next = 0;
      for (const auto& r : recorder.renders) {
        EXPECT_EQ(r.left, next);
        EXPECT_EQ(r.frames, static_cast<int>(c.block));
        next += r.frames;
      }
      EXPECT_EQ(next, static_cast<ptrdiff_t>(c.buffer));
      for (double v : out) ASSERT_NE(v, 7.0);  // every frame was rendered
    }
  }
}

TEST_F(AudioCallbackTest, ACallbackOfAnotherSizeNeverRendersPastItsBuffer) {
  SetSettingText(settings.sigvs, "64");
  ASSERT_EQ(PrepareAudioStream(48000, 256), 64u);
  SkipSilentCallbacks(256);
  // These sizes differ from the prepared 256; 100 and 30 are not multiples of 64. The renders must
  // still sum to exactly the callback's frames.
  for (unsigned frames : {100u, 30u, 256u, 1u}) {
    SCOPED_TRACE(frames);
    recorder.renders.clear();
    std::vector<double> out = Callback(frames);
    ptrdiff_t next = 0;
    for (const auto& r : recorder.renders) {
      EXPECT_EQ(r.left, next);  // a new block starts with every buffer
      next += r.frames;
    }
    EXPECT_EQ(next, static_cast<ptrdiff_t>(frames));
    for (double v : out) ASSERT_NE(v, 7.0);
  }
}

TEST_F(AudioCallbackTest, EveryOpenStartsSilentAgainAndResetsThePlugIn) {
  SetSettingText(settings.sigvs, "32");
  PrepareAudioStream(48000, 128);
  SkipSilentCallbacks(128);
  Callback(128);
  Callback(128);
  PrepareAudioStream(44100, 128);
  EXPECT_EQ(recorder.GetSampleRate(), 44100);
  // One reset for each PrepareAudioStream call in this test.
  EXPECT_EQ(recorder.resets, 2);
  for (int k = 0; k < 51; ++k)
    for (double v : Callback(128)) ASSERT_EQ(v, 0.0);
  std::vector<double> out = Callback(128);
  // The first frame of a new fade over 128 frames is 0.25 × 1/128.
  EXPECT_NEAR(out[0], 0.25 / 128, 1e-12);  // the fade starts over
}

TEST_F(AudioCallbackTest, WithoutAPlugInTheOutputIsSilence) {
  SetSettingText(settings.sigvs, "32");
  PrepareAudioStream(48000, 64);
  callback_target = nullptr;  // and no plug-in object either
  for (int i = 0; i < 52; ++i)
    for (double v : Callback(64)) ASSERT_EQ(v, 0.0);
}

TEST_F(AudioCallbackTest, UnderflowIsReportedOnStandardOutputAndProcessingGoesOn) {
  SetSettingText(settings.sigvs, "32");
  PrepareAudioStream(48000, 64);
  SkipSilentCallbacks(64);
  testing::internal::CaptureStdout();
  std::vector<double> out = Callback(64, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stream underflow detected!\n");
  // Status 1 reports the underflow, yet both 32-frame blocks of the 64-frame buffer are still
  // rendered.
  EXPECT_EQ(recorder.renders.size(), 2u);
  std::vector<double> none(0);
  // A callback of zero frames on an empty buffer still returns 0.
  EXPECT_EQ(AudioCallback(none.data(), nullptr, 0, 0.0, 0, nullptr), 0);
}

}  // namespace
