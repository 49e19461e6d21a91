// The AAX API class: instance set-up, the render routine and the host transport.
#include "IPlugAAX.h"

#include <algorithm>
#include <cmath>

namespace {
std::atomic<int> live_objects{0};
}

int IPlugAAX::LiveObjects() { return live_objects.load(); }

AAX_CEffectGUI_IPLUG::AAX_CEffectGUI_IPLUG() { ++live_objects; }
AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG() { --live_objects; }

IPlugAAX::IPlugAAX(const plug_identity& id) : IPlugBase(id) { ++live_objects; }

IPlugAAX::~IPlugAAX() { --live_objects; }

AAX_Result IPlugAAX::Initialize(const AAX_CHostSetup& setup) {
  if (!(setup.sample_rate >= kMinSampleRate && setup.sample_rate <= kMaxSampleRate)) return AAX_ERROR_INVALID_ARGUMENT;
  if (setup.max_frames <= 0 || setup.max_frames > kMaxBlock) return AAX_ERROR_INVALID_ARGUMENT;
  const int ins = static_cast<int>(AAX_StemChannels(setup.input_stem));
  const int outs = static_cast<int>(AAX_StemChannels(setup.output_stem));
  // Only the layouts of the channel text ("1-1 2-2"), and only real stems.
  if (setup.input_stem == kAAX_Stem_None || setup.output_stem == kAAX_Stem_None || !LegalIO(ins, outs) || outs > 2)
    return AAX_ERROR_INVALID_ARGUMENT;
  try {
    {
      critical_section_guard lock(mMutex);
      for (auto& s : mScratch) s.assign(static_cast<size_t>(setup.max_frames), 0.0);
      SetSampleRate(setup.sample_rate);
      SetBlockSize(setup.max_frames);
      SetBypassed(false);
      mOutputChannels = outs;
      for (int i = 0; i < NInChannels(); ++i) mInConnected[static_cast<size_t>(i)] = i < ins;
      SetOutputChannelConnections(0, NOutChannels(), false);
      SetOutputChannelConnections(0, outs, true);
    }
    Reset();
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ERROR_INTERNAL;
  }
}

AAX_Result IPlugAAX::GetNumberOfParameters(int32_t* count) {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = NParams();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetParameterNormalizedValue(int32_t index, double* value) {
  if (!value) return AAX_ERROR_NULL_OBJECT;
  IParam* param = GetParam(index);
  if (!param) return AAX_ERROR_INVALID_ARGUMENT;
  critical_section_guard lock(mMutex);
  *value = param->GetNormalized();
  return AAX_SUCCESS;
}

// ---- render ----

void IPlugAAX::RenderInstances(void* const instances[], const void* instances_end) {
  if (!instances || !instances_end) return;
  for (void* const* it = instances; it < static_cast<void* const*>(instances_end); ++it) {
    const auto* context = static_cast<const IPlugAAXRenderContext*>(*it);
    if (!context || !context->private_data) continue;
    // Every component of this module names the kit's parameters face as its private data.
    auto* face = static_cast<AAX_CIPlugParameters*>(context->private_data);
    static_cast<IPlugAAX*>(face)->RenderAudio(*context);
  }
}

void IPlugAAX::RenderAudio(const IPlugAAXRenderContext& context) noexcept {
  audio_thread_scope audio;
  critical_section_guard lock(mMutex);
  try {
    const int frames = context.buffer_length ? *context.buffer_length : 0;
    const int channels = std::min(mOutputChannels, 2);
    // Before Initialize the layout, and so the number of host buffers, is unknown: touch none.
    if (frames <= 0 || !context.outputs || channels == 0) return;
    // Every host channel starts silent, so whatever is not rendered stays quiet.
    for (int c = 0; c < channels; ++c)
      if (context.outputs[c]) std::fill_n(context.outputs[c], frames, 0.0f);

    if (context.transport) {
      std::unique_lock<std::mutex> transport(mTransportMutex, std::try_to_lock);
      if (transport.owns_lock()) {
        mTransport = *context.transport;
        mHasTransport = true;
      }
    }
    if (context.midi) HandleMidi(*context.midi, frames);

    const int block = static_cast<int>(mScratch[0].size());
    if (block == 0 || GetIsBypassed()) return;
    for (int done = 0; done < frames;) {
      const int n = std::min(block, frames - done);
      double* outs[2] = {mScratch[0].data(), mScratch[1].data()};
      ProcessDoubleReplacing(nullptr, outs, n);
      for (int c = 0; c < channels; ++c)
        if (float* dst = context.outputs[c])
          for (int i = 0; i < n; ++i) dst[done + i] = static_cast<float>(mScratch[c][static_cast<size_t>(i)]);
      done += n;
    }
  } catch (...) {
    // The host's audio thread never sees an exception.
  }
}

void IPlugAAX::HandleMidi(const AAX_CMidiStream& midi, int frames) {
  if (!DoesMIDI() || !midi.packets) return;
  for (uint32_t i = 0; i < midi.count; ++i) {
    const AAX_CMidiPacket& p = midi.packets[i];
    // A message starts with a status byte; running status and system messages are not played.
    if (p.length < 1 || p.length > 4 || p.data[0] < 0x80 || p.data[0] >= 0xF0) continue;
    // A stamp past the block belongs to its last frame.
    const int offset = static_cast<int>(std::min<uint32_t>(p.timestamp, static_cast<uint32_t>(frames - 1)));
    IMidiMsg msg(offset, p.data[0], p.length > 1 ? p.data[1] : 0, p.length > 2 ? p.data[2] : 0);
    ProcessMidiMsg(&msg);
  }
}

void IPlugAAX::GetTime(ITimeInfo* info) {
  if (!info) return;
  std::lock_guard<std::mutex> g(mTransportMutex);
  *info = ITimeInfo();
  if (!mHasTransport) return;
  if (std::isfinite(mTransport.tempo) && mTransport.tempo > 0) info->mTempo = mTransport.tempo;
  info->mSamplePos = static_cast<double>(mTransport.sample_position);
  if (std::isfinite(mTransport.ppq_position)) info->mPPQPos = mTransport.ppq_position;
  if (mTransport.numerator > 0 && mTransport.denominator > 0) {
    info->mNumerator = mTransport.numerator;
    info->mDenominator = mTransport.denominator;
  }
  info->mTransportIsRunning = mTransport.playing;
}
