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
  if (!block_render::RateAllowed(setup.sample_rate)) return AAX_ERROR_INVALID_ARGUMENT;
  if (setup.max_frames <= 0 || setup.max_frames > block_render::kMaxBlock) return AAX_ERROR_INVALID_ARGUMENT;
  const int ins = static_cast<int>(AAX_StemChannels(setup.input_stem));
  const int outs = static_cast<int>(AAX_StemChannels(setup.output_stem));
  // Only the layouts of the channel text ("1-1 2-2"), and only real stems.
  if (setup.input_stem == kAAX_Stem_None || setup.output_stem == kAAX_Stem_None || !LegalIO(ins, outs) || outs > 2)
    return AAX_ERROR_INVALID_ARGUMENT;
  try {
    {
      critical_section_guard lock(mMutex);
      mScratch.Resize(setup.max_frames);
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

    if (context.transport) mTransport.Store(*context.transport);
    if (context.midi) HandleMidi(*context.midi, frames);

    if (mScratch.Frames() == 0 || GetIsBypassed()) return;
    float* const host[2] = {context.outputs[0], channels > 1 ? context.outputs[1] : nullptr};
    block_render::RenderInPieces(*this, mScratch, host, frames);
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
  *info = ITimeInfo();
  AAX_CTransportState t;
  if (!mTransport.Copy(t)) return;
  if (std::isfinite(t.tempo) && t.tempo > 0) info->mTempo = t.tempo;
  info->mSamplePos = static_cast<double>(t.sample_position);
  if (std::isfinite(t.ppq_position)) info->mPPQPos = t.ppq_position;
  if (t.numerator > 0 && t.denominator > 0) {
    info->mNumerator = t.numerator;
    info->mDenominator = t.denominator;
  }
  info->mTransportIsRunning = t.playing;
}
