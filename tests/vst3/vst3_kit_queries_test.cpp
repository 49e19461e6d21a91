// The kit operations the plug-in asks of its VST3 side: the transport of the last block that
// carried one (tempo, time signature, sample position, the whole record), offline rendering
// from the process setup, and a latency change that reaches the host as a restart request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "IPlugVST3.h"
#include "vst3_fixture.h"

using namespace vst3_test;

namespace {

// The kit operations are calls the plug-in makes on itself, never a host's: the test makes
// them through the plug-in's own face of the instance the factory made. The bundle keeps the
// class's type information to itself, so the sanitizer's check of the cast cannot look for it.
__attribute__((no_sanitize("vptr"))) IPlugBase& kit(instance& p) {
  return *static_cast<IPlugVST3*>(p.processor.get());
}

constexpr int32 kFrames = 64;

// One float block of stereo output, with the given transport record or none.
tresult process_block(IAudioProcessor* processor, ProcessContext* context) {
  std::vector<float> left(kFrames), right(kFrames);
  float* channels[2] = {left.data(), right.data()};
  AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = channels;
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = kFrames;
  data.numOutputs = 1;
  data.outputs = &out;
  data.processContext = context;
  return processor->process(data);
}

struct transport {
  double tempo;
  int32 numerator, denominator;
  int64_t samples;
  int sample_pos;  // what GetSamplePos answers: the low 32 bits
};

}  // namespace

// Blocks with and without a transport record run on the host's audio thread, setups between
// them on its user-interface thread, while the worker polls the transport as the product's does.
// Each query answers from the last record a block carried (zero before the first), the worker
// only ever sees whole records, offline holds exactly while the setup says so, and a latency the
// plug-in sets on its audio thread is reported by getLatencySamples and reaches the host's
// handler as kLatencyChanged at the end of the host's next call from a thread that does not
// process, never from the audio thread.
TEST_F(Vst3Plugin, KitQueriesAnswerFromTheLastTransportTheSetupAndTheLatency) {
  struct row {
    const char* name;
    bool context;
    transport t;       // sent when context is true
    int32 mode;        // process mode of the setup before the block
    int latency;       // set by the plug-in during the block; -1 none
  };
  const transport none{0, 0, 0, 0, 0};
  const row rows[] = {
      {"a first block without a record", false, {}, kRealtime, -1},
      {"a record", true, {97.5, 7, 8, 48000, 48000}, kRealtime, -1},
      {"no record keeps the last", false, {}, kRealtime, 256},
      {"a position past 32 bits", true, {140, 3, 4, (int64_t{1} << 32) + 5, 5}, kOffline, -1},
      {"no record again, still offline", false, {}, kOffline, 0},
      {"a position with bit 31 set", true, {60, 5, 16, int64_t{0x80000000}, INT_MIN}, kPrefetch, 1024},
      {"a negative position", true, {200.25, 12, 8, -256, -256}, kRealtime, -1},
  };
  Start(plug);
  IPlugBase& plugin = kit(plug);
  const std::thread::id ui = std::this_thread::get_id();

  // Every whole record the worker may see: none yet, or one a block carried.
  std::vector<transport> sent{none};
  for (const row& r : rows)
    if (r.context) sent.push_back(r.t);
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0}, torn{0};
  std::thread worker([&] {
    while (!stop.load()) {
      ITimeInfo t;
      plugin.GetTime(&t);
      const bool whole = std::any_of(sent.begin(), sent.end(), [&](const transport& s) {
        return t.mTempo == s.tempo && t.mNumerator == s.numerator && t.mDenominator == s.denominator &&
               t.mSamplePos == static_cast<double>(s.samples);
      });
      if (!whole) ++torn;
      const double tempo = plugin.GetTempo();
      if (std::none_of(sent.begin(), sent.end(), [&](const transport& s) { return s.tempo == tempo; })) ++torn;
      ++polls;
    }
  });

  transport expected = none;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ProcessSetup setup{r.mode, kSample32, 512, 48000};
    ASSERT_EQ(plug.processor->setupProcessing(setup), kResultOk);
    handler->ClearLog();

    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.sampleRate = 48000;
    context.tempo = r.t.tempo;
    context.timeSigNumerator = r.t.numerator;
    context.timeSigDenominator = r.t.denominator;
    context.projectTimeSamples = r.t.samples;
    std::thread::id audio_id;
    std::thread audio([&] {
      audio_id = std::this_thread::get_id();
      EXPECT_EQ(process_block(plug.processor, r.context ? &context : nullptr), kResultOk);
      if (r.latency >= 0) plugin.SetLatency(r.latency);
    });
    audio.join();
    if (r.context) expected = r.t;

    EXPECT_EQ(plugin.GetTempo(), expected.tempo);
    int numerator = -1, denominator = -1;
    plugin.GetTimeSig(&numerator, &denominator);
    EXPECT_EQ(numerator, expected.numerator);
    EXPECT_EQ(denominator, expected.denominator);
    EXPECT_EQ(plugin.GetSamplePos(), expected.sample_pos);
    ITimeInfo time;
    plugin.GetTime(&time);
    EXPECT_EQ(time.mTempo, expected.tempo);
    EXPECT_EQ(time.mSamplePos, static_cast<double>(expected.samples));
    EXPECT_EQ(time.mTransportIsRunning, expected.tempo != 0);  // every record here is playing
    EXPECT_EQ(plugin.IsRenderingOffline(), r.mode == kOffline);

    auto latency_restarts = [&](std::thread::id* from) {
      int n = 0;
      for (const callback_record& c : handler->Log())
        if (c.kind == callback_record::restart && (c.flags & kLatencyChanged)) {
          ++n;
          if (from) *from = c.thread;
        }
      return n;
    };
    // Nothing reaches the host from the audio thread; the host's next call delivers.
    EXPECT_EQ(latency_restarts(nullptr), 0);
    plug.controller->getParamNormalized(0);
    std::thread::id from;
    EXPECT_EQ(latency_restarts(&from), r.latency >= 0 ? 1 : 0);
    if (r.latency >= 0) {
      EXPECT_EQ(from, ui);
      EXPECT_NE(from, audio_id);
      EXPECT_EQ(plug.processor->getLatencySamples(), static_cast<uint32>(r.latency));
    }
  }
  stop = true;
  worker.join();
  EXPECT_GT(polls.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}
