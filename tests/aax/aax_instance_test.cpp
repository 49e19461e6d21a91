// Instances made by the description's creators, looked at from inside: the plug-in object over
// the AAX API class, its start on preset 0, its set-up and its render.
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "IPlugAAX_Describe.h"
#include "aax_test_host.h"
#include "identity.h"
#include "parameter_table.h"
#include "plugin/plugin_fixture.h"

namespace {

using aax_test::parameters_of;
using aax_test::render_blocks;

struct object_deleter {
  void operator()(AAX_IObject* o) const { delete o; }
};
using object_ptr = std::unique_ptr<AAX_IObject, object_deleter>;

class AAXInstance : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_EQ(GetEffectDescriptions(&host), AAX_SUCCESS);
    ASSERT_EQ(host.AddedEffects().size(), 1u);
    effect = host.AddedEffects()[0].second;
    ASSERT_EQ(effect->components.size(), 2u);
  }

  object_ptr Create() { return object_ptr(effect->creators.at(kAAX_Create_EffectParameters)()); }

  // The plug-in object behind the parameters face the host holds.
  static varnix* plug_of(AAX_IObject* object) {
    return static_cast<varnix*>(static_cast<AAX_CIPlugParameters*>(parameters_of(object)));
  }

  AAX_RecordingCollection host;
  const AAX_RecordingCollection::effect* effect = nullptr;
};

TEST_F(AAXInstance, TheParametersCreatorMakesAnAAXBuildOnPreset0) {
  InstallInstrument();
  object_ptr object = Create();
  ASSERT_NE(object, nullptr);
  varnix* plug = plug_of(object.get());
  EXPECT_EQ(plug->format_kind, varnix_identity::kFormatAAX);
  EXPECT_STREQ(plug->Identity().channelIOStr, "1-1 2-2");
  EXPECT_EQ(plug->NInChannels(), 2);
  EXPECT_EQ(plug->NOutChannels(), 2);
  EXPECT_STREQ(plug->format_text, "AAX");

  // Preset 0 is current, and the engine follows its parameters (after the constructor alone,
  // the picking, the attack header and the polyphony differ from theirs).
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_EQ(plug->preset_global, 0);
  EXPECT_EQ(plug->GetParam(kUIPreset)->Value(), 0);
  EXPECT_EQ(plug->GetParam(kPolyphony)->Value(), 6);
  EXPECT_EQ(plug->polyphony, 6);
  EXPECT_EQ(plug->GetParam(kVolumeControl)->Value(), 75);
  EXPECT_EQ(plug->volume_target, 75);
  EXPECT_EQ(plug->picking_behaviour, plug->GetParam(kPickingBehaviour)->Int());
  EXPECT_EQ(plug->attack_header, plug->GetParam(kNoteAttackHeader)->Value() != 0);
  EXPECT_EQ(plug->detune, plug->GetParam(kNoteDetune)->Value());
  EXPECT_EQ(plug->bend_interval, plug->GetParam(kPitchBenderInterval)->Value());

  // The host reads the same values through the parameters face.
  int32_t count = 0;
  ASSERT_EQ(parameters_of(object.get())->GetNumberOfParameters(&count), AAX_SUCCESS);
  EXPECT_EQ(count, kNumParams);
  for (int i : {0, int{kVolumeControl}, int{kUIPreset}, kNumParams - 1}) {
    double v = -1;
    ASSERT_EQ(parameters_of(object.get())->GetParameterNormalizedValue(i, &v), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(v, plug->GetParam(i)->GetNormalized()) << i;
  }
  double v = 0;
  EXPECT_EQ(parameters_of(object.get())->GetParameterNormalizedValue(kNumParams, &v), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(parameters_of(object.get())->GetParameterNormalizedValue(0, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AAXInstance, TheEditorCreatorMakesTheKitsEditorObject) {
  const int before = IPlugAAX::LiveObjects();
  object_ptr gui(effect->creators.at(kAAX_Create_EffectGUI)());
  ASSERT_NE(gui, nullptr);
  EXPECT_NE(dynamic_cast<AAX_CEffectGUI_IPLUG*>(gui.get()), nullptr);
  EXPECT_EQ(IPlugAAX::LiveObjects(), before + 1);
  gui.reset();
  EXPECT_EQ(IPlugAAX::LiveObjects(), before);
}

// Each layout renders a note of the generated instrument on its own channels: silence before
// the note, sound after it.
TEST_F(AAXInstance, EachComponentRendersANote) {
  InstallInstrument();
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout);
    const int channels = layout + 1;
    const auto& component = *effect->components[static_cast<size_t>(layout)];
    const uint32_t stem = static_cast<uint32_t>(component.render_properties->values.at(kAAX_Property_OutputStemFormat));
    object_ptr object = Create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(parameters_of(object.get())->Initialize({48000, 512, stem, stem}), AAX_SUCCESS);
    EXPECT_EQ(plug_of(object.get())->sample_rate, 48000);

    const auto out = render_blocks(component, parameters_of(object.get()), channels, 12, 512, 4);
    for (int c = 0; c < channels; ++c) {
      EXPECT_EQ(out.Peak(c, 0, 4 * 512), 0.0f) << "channel " << c;
      EXPECT_GT(out.Peak(c, 4 * 512, 12 * 512), 0.001f) << "channel " << c;
    }
  }
}

TEST_F(AAXInstance, BlocksLongerThanTheLimitAreRenderedInPieces) {
  InstallInstrument();
  const auto& component = *effect->components[1];
  object_ptr object = Create();
  ASSERT_EQ(parameters_of(object.get())->Initialize({48000, 64, kAAX_Stem_Stereo, kAAX_Stem_Stereo}), AAX_SUCCESS);
  const auto out = render_blocks(component, parameters_of(object.get()), 2, 3, 1000, 1);
  EXPECT_EQ(out.Peak(0, 0, 1000), 0.0f);
  // The note sounds through the whole block, not only its first piece.
  EXPECT_GT(out.Peak(0, 1000 + 900, 2000), 0.001f);
}

TEST_F(AAXInstance, ASetUpItCannotTakeIsRefusedAndChangesNothing) {
  object_ptr object = Create();
  AAX_IEffectParameters* face = parameters_of(object.get());
  varnix* plug = plug_of(object.get());
  ASSERT_EQ(face->Initialize({44100, 256, kAAX_Stem_Mono, kAAX_Stem_Mono}), AAX_SUCCESS);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AAX_CHostSetup refused[] = {
      {0, 256, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {nan, 256, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {2e6, 256, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {48000, 0, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {48000, -5, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {48000, 1 << 20, kAAX_Stem_Stereo, kAAX_Stem_Stereo},
      {48000, 256, kAAX_Stem_Mono, kAAX_Stem_Stereo},   // no "1-2" layout
      {48000, 256, kAAX_Stem_None, kAAX_Stem_None},
      {48000, 256, kAAX_Stem_8, kAAX_Stem_8},
  };
  for (const AAX_CHostSetup& setup : refused) {
    SCOPED_TRACE(testing::Message() << setup.sample_rate << " " << setup.max_frames << " " << setup.output_stem);
    EXPECT_EQ(face->Initialize(setup), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(plug->GetSampleRate(), 44100);
    EXPECT_EQ(plug->GetBlockSize(), 256);
    EXPECT_TRUE(plug->IsOutChannelConnected(0));
    EXPECT_FALSE(plug->IsOutChannelConnected(1));
  }
}

TEST_F(AAXInstance, RenderCallsWithoutSetUpOrContextChangeNothing) {
  InstallInstrument();
  const auto& component = *effect->components[1];
  object_ptr object = Create();
  // Before Initialize the instance does not know how many buffers the host gave: it writes
  // into none, and the note it was sent is not played later either.
  auto out = render_blocks(component, parameters_of(object.get()), 2, 3, 256, 0);
  for (int c = 0; c < 2; ++c)
    for (float v : out.channels[c]) ASSERT_EQ(v, 7.0f);
  ASSERT_EQ(parameters_of(object.get())->Initialize({48000, 256, kAAX_Stem_Stereo, kAAX_Stem_Stereo}), AAX_SUCCESS);
  out = render_blocks(component, parameters_of(object.get()), 2, 4, 256, -1);
  EXPECT_EQ(out.Peak(0, 0, out.channels[0].size()), 0.0f);
  EXPECT_EQ(out.Peak(1, 0, out.channels[1].size()), 0.0f);
  // Null contexts, a context without an instance, a null length or no outputs change nothing.
  IPlugAAXRenderContext empty;
  IPlugAAXRenderContext no_length;
  no_length.private_data = parameters_of(object.get());
  void* instances[3] = {nullptr, &empty, &no_length};
  component.render(instances, instances + 3);
  component.render(nullptr, nullptr);
}

TEST_F(AAXInstance, TheWorkerSeesTheHostTransportOfTheLastBlock) {
  const auto& component = *effect->components[1];
  object_ptr object = Create();
  varnix* plug = plug_of(object.get());
  ITimeInfo before;
  plug->GetTime(&before);
  EXPECT_FALSE(before.mTransportIsRunning);
  ASSERT_EQ(parameters_of(object.get())->Initialize({48000, 256, kAAX_Stem_Stereo, kAAX_Stem_Stereo}), AAX_SUCCESS);
  AAX_CTransportState transport;
  transport.playing = true;
  transport.tempo = 93;
  transport.sample_position = 4800;
  transport.numerator = 3;
  render_blocks(component, parameters_of(object.get()), 2, 1, 256, -1, 40, &transport);
  ITimeInfo now;
  plug->GetTime(&now);
  EXPECT_TRUE(now.mTransportIsRunning);
  EXPECT_EQ(now.mTempo, 93);
  EXPECT_EQ(now.mSamplePos, 4800);
  EXPECT_EQ(now.mNumerator, 3);
}

// The host's audio thread renders with the transport running while its user-interface thread
// reads parameters and the plug-in's worker follows the transport.
TEST_F(AAXInstance, RenderRunsBesideTheHostsOtherThreads) {
  InstallInstrument();
  const auto& component = *effect->components[1];
  object_ptr object = Create();
  AAX_IEffectParameters* face = parameters_of(object.get());
  ASSERT_EQ(face->Initialize({48000, 128, kAAX_Stem_Stereo, kAAX_Stem_Stereo}), AAX_SUCCESS);
  std::atomic<bool> done{false};
  std::atomic<bool> reading{false};
  float peak = 0;
  std::thread audio([&] {
    // Under load the blocks could all end before the reader's first read: start together.
    while (!reading) std::this_thread::yield();
    AAX_CTransportState transport;
    transport.playing = true;
    for (int b = 0; b < 40; ++b) {
      transport.sample_position = b * 128;
      const auto out = render_blocks(component, face, 2, 1, 128, b == 2 ? 0 : -1, 40, &transport);
      peak = std::max(peak, out.Peak(0, 0, 128));
    }
    done = true;
  });
  int reads = 0;
  do {
    double v = 0;
    EXPECT_EQ(face->GetParameterNormalizedValue(reads % kNumParams, &v), AAX_SUCCESS);
    ++reads;
    reading = true;
    std::this_thread::yield();
  } while (!done);
  audio.join();
  EXPECT_GT(peak, 0.001f);
  EXPECT_GT(reads, 0);
}

}  // namespace
