// The processor side of the VST3 API class: buses, arrangements, setup, activation and the
// steps of process().
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <mutex>

#include "IPlugVST3.h"
#include "IPlugVST3Parameter.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3_text::to_string128;

namespace {

uint8_t controller_byte(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 127), 0, 127)); }

}  // namespace

void IPlugVST3::AddOutputBus(int channels) {
  char name[32];
  std::snprintf(name, sizeof name, "Output %i", static_cast<int>(mAudioOutputs.size()) + 1);
  String128 wide;
  to_string128(name, wide);
  mAudioOutputs.push_back(owned(new AudioBus(wide, kMain, BusInfo::kDefaultActive, GetSpeakerArrangementForChannels(channels))));
}

// ---- buses ----

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
  if (type == kAudio && dir == kOutput) return static_cast<int32>(mAudioOutputs.size());
  if (type == kEvent && dir == kInput) return static_cast<int32>(mEventInputs.size());
  return 0;
}

BusList* IPlugVST3::FindBusList(MediaType type, BusDirection dir) {
  if (type == kAudio && dir == kOutput) return &mAudioOutputs;
  if (type == kEvent && dir == kInput) return &mEventInputs;
  return nullptr;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) {
  BusList* list = FindBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  info.mediaType = type;
  info.direction = dir;
  return list->at(static_cast<size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  BusList* list = FindBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  list->at(static_cast<size_t>(index))->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts) {
  try {
    for (int i = 0; i < NInChannels(); ++i) mInConnected[static_cast<size_t>(i)] = false;
    SetOutputChannelConnections(0, NOutChannels(), false);
    const int ins = (numIns >= 1 && inputs) ? SpeakerArr::getChannelCount(inputs[0]) : 0;
    const int outs = (numOuts >= 1 && outputs) ? SpeakerArr::getChannelCount(outputs[0]) : 0;
    if (!LegalIO(ins, outs)) return kResultFalse;
    // One output bus and no audio input is all this instrument has.
    if (numOuts != static_cast<int32>(mAudioOutputs.size()) || numIns > 1) return kResultFalse;
    if (!mAudioOutputs.empty()) {
      auto* bus = static_cast<AudioBus*>(mAudioOutputs.at(0).get());
      if (SpeakerArr::getChannelCount(bus->getArrangement()) != outs) {
        mAudioOutputs.erase(mAudioOutputs.begin());
        String128 name;
        to_string128("Output", name);
        mAudioOutputs.insert(mAudioOutputs.begin(),
                             owned(new AudioBus(name, kMain, BusInfo::kDefaultActive, GetSpeakerArrangementForChannels(outs))));
      }
    }
    // The arrangement was accepted: say so.
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (dir != kOutput || index < 0 || index >= static_cast<int32>(mAudioOutputs.size())) return kInvalidArgument;
  arr = static_cast<AudioBus*>(mAudioOutputs.at(static_cast<size_t>(index)).get())->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 size) {
  return (size == kSample32 || size == kSample64) ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(GetLatency(), 0)); }
uint32 PLUGIN_API IPlugVST3::getTailSamples() { return 0; }
tresult PLUGIN_API IPlugVST3::setProcessing(TBool) { return kNotImplemented; }

// ---- activation and setup: hosts call these under their own process lock ----

tresult PLUGIN_API IPlugVST3::setActive(TBool) {
  host_locked_call scope;
  critical_section_guard lock(mMutex);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
  host_locked_call scope;
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kResultFalse;
  if (!block_render::RateAllowed(setup.sampleRate)) return kResultFalse;
  try {
    {
      critical_section_guard lock(mMutex);
      SetSampleRate(setup.sampleRate);
      SetBypassed(false);
      const int block = std::clamp<int>(setup.maxSamplesPerBlock, 0, block_render::kMaxBlock);
      SetBlockSize(block);
      mScratch.Resize(block);
      mProcessSetup = setup;
      mOffline.store(setup.processMode == Steinberg::Vst::kOffline, std::memory_order_relaxed);
    }
    Reset();
    if (mHostId != 0 && mHasHandler) RequestRestart(kMidiCCAssignmentChanged);
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

// ---- process ----

tresult PLUGIN_API IPlugVST3::process(ProcessData& data) {
  audio_thread_scope audio;
  critical_section_guard lock(mMutex);
  try {
    if (data.processContext) mTransport.Store(*data.processContext);
    mProcessThreads.Note();
    HandleParameterChanges(data.inputParameterChanges);
    HandleEvents(data.inputEvents);
    RenderAudio(data);
    ReportOutputChanges(data.outputParameterChanges);
  } catch (...) {
    // The host's audio thread never sees an exception.
  }
  return kResultOk;
}

namespace {

// The last point of a queue, within 0..1; false for an empty queue or a value that is no number.
bool last_point(IParamValueQueue* queue, ParamValue& v) {
  int32 offset = 0;
  const int32 points = queue ? queue->getPointCount() : 0;
  if (points <= 0 || queue->getPoint(points - 1, offset, v) != kResultOk || !std::isfinite(v)) return false;
  v = std::clamp(v, 0.0, 1.0);
  return true;
}

}  // namespace

// The program first, so that the values the host sends with it in the same block act on it.
void IPlugVST3::HandleParameterChanges(IParameterChanges* changes) {
  if (!changes) return;
  const int32 n = changes->getParameterCount();
  for (int32 i = 0; i < n; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    ParamValue v = 0;
    if (queue && queue->getParameterId() == kPresetId && last_point(queue, v)) RestorePreset(PresetIdxFromNormalized(v));
  }
  for (int32 i = 0; i < n; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    ParamValue v = 0;
    if (!queue || !last_point(queue, v)) continue;
    const ParamID id = queue->getParameterId();
    if (id == kModWheelId || id == kSustainId || id == kPitchBendId) {
      HandleControllerParameter(id, v);
    } else if (id < static_cast<ParamID>(NParams())) {
      const int idx = static_cast<int>(id);
      if (!AcceptParamChange(idx, v)) {
        RefuseHostValue(idx, v);
        continue;
      }
      // The host's own value, unless it hands back one the plug-in reported.
      if (!mOutbox.IsEcho(idx, v)) mOutbox.HostSent(idx);
      mOutbox.Withdraw(idx);
      host_value_scope host_value(idx);
      GetParam(idx)->SetNormalized(v);
      if (IGraphics* gui = GetGUI()) gui->SetParameterFromPlug(idx, v, true);
      ChangeParam(idx);
    }
  }
}

// Values the plug-in changed itself (not the host's own), so hosts that cache values follow
// within the block. The host's queues hold the points; nothing is allocated here.
void IPlugVST3::ReportOutputChanges(IParameterChanges* changes) {
  if (!changes) return;
  mOutbox.TakeOutputs([&](int idx) {
    const IParam* p = GetParam(idx);
    int32 index = 0;
    IParamValueQueue* queue = p ? changes->addParameterData(static_cast<ParamID>(idx), index) : nullptr;
    if (!queue) return;
    const double value = p->GetNormalized();
    mOutbox.NoteReported(idx, value);
    queue->addPoint(0, value, index);
  });
}

// The three controller parameters become the MIDI the engine understands. A value the plug-in
// already holds is no news (hosts send values back after re-reading them); any other is played.
void IPlugVST3::HandleControllerParameter(ParamID id, double v) {
  std::atomic<double>& held = id == kModWheelId ? mModWheelValue : id == kSustainId ? mSustainValue : mPitchBendValue;
  if (same_host_value(v, held)) return;
  IMidiMsg msg;
  if (id == kModWheelId) {
    mModWheelValue = v;
    msg.MakeControlChangeMsg(1, controller_byte(v), 0);
  } else if (id == kSustainId) {
    mSustainValue = v;
    msg.MakeControlChangeMsg(64, controller_byte(v), 0);
  } else {
    mPitchBendValue = v;
    // Truncated, not rounded as the kit's maker does: the bend the engine has always had.
    const int b = std::clamp(8192 + static_cast<int>(v * 8192), 0, 16383);
    msg = IMidiMsg(0, IMidiMsg::StatusByte(IMidiMsg::kPitchWheel), static_cast<uint8_t>(b & 0x7F),
                   static_cast<uint8_t>(b >> 7));
  }
  ProcessMidiMsg(&msg);
}

void IPlugVST3::HandleEvents(IEventList* events) {
  if (!events || !DoesMIDI()) return;
  const int32 n = events->getEventCount();
  for (int32 i = 0; i < n; ++i) {
    Event e{};
    if (events->getEvent(i, e) != kResultOk) continue;
    const int offset = std::max(0, e.sampleOffset);
    if (e.type == Event::kNoteOnEvent) {
      const auto& on = e.noteOn;
      if (on.pitch < 0 || on.pitch > 127) continue;
      // The nearest step, and never 0: a soft note must not turn into a note-off.
      const float vel = std::isfinite(on.velocity) ? on.velocity : 0.0f;
      const int velocity = std::clamp(static_cast<int>(std::lround(vel * 127.0)), 1, 127);
      IMidiMsg msg;
      msg.MakeNoteOnMsg(on.pitch, velocity, offset, on.channel);
      ProcessMidiMsg(&msg);
    } else if (e.type == Event::kNoteOffEvent) {
      const auto& off = e.noteOff;
      if (off.pitch < 0 || off.pitch > 127) continue;
      IMidiMsg msg;
      msg.MakeNoteOffMsg(off.pitch, offset, off.channel);
      ProcessMidiMsg(&msg);
    }
  }
}

// Each bus's channels take the next kit output channels; host[c] is where kit channel c goes
// (null: unconnected). Every host channel starts silent, so channels the kit does not write stay quiet.
void IPlugVST3::ConnectOutputs(ProcessData& data, void* host[2]) {
  const int frames = data.numSamples;
  const bool doubles = data.symbolicSampleSize == kSample64;
  int kit = 0;
  for (int32 b = 0; b < data.numOutputs; ++b) {
    AudioBusBuffers& bus = data.outputs[b];
    bus.silenceFlags = 0;
    const bool active = b < static_cast<int32>(mAudioOutputs.size()) && mAudioOutputs.at(static_cast<size_t>(b))->isActive();
    void** channels = doubles ? reinterpret_cast<void**>(bus.channelBuffers64) : reinterpret_cast<void**>(bus.channelBuffers32);
    for (int32 c = 0; c < bus.numChannels; ++c) {
      void* buffer = channels ? channels[c] : nullptr;
      if (buffer) {
        if (doubles)
          std::fill_n(static_cast<double*>(buffer), frames, 0.0);
        else
          std::fill_n(static_cast<float*>(buffer), frames, 0.0f);
      }
      if (kit < 2 && kit < NOutChannels()) host[kit++] = active ? buffer : nullptr;
    }
  }
  for (int c = 0; c < NOutChannels() && c < 2; ++c) mOutConnected[static_cast<size_t>(c)] = host[c] != nullptr;
}

void IPlugVST3::RenderAudio(ProcessData& data) {
  const int frames = data.numSamples;
  if (frames <= 0 || !data.outputs) return;
  void* host[2] = {nullptr, nullptr};
  ConnectOutputs(data, host);

  if (mScratch.Frames() == 0 || GetIsBypassed() ||
      (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64))
    return;  // before setupProcessing, bypassed, or an unknown sample size: silence

  if (data.symbolicSampleSize == kSample64) {
    double* const channels[2] = {static_cast<double*>(host[0]), static_cast<double*>(host[1])};
    block_render::RenderInPieces(*this, mScratch, channels, frames);
  } else {
    float* const channels[2] = {static_cast<float*>(host[0]), static_cast<float*>(host[1])};
    block_render::RenderInPieces(*this, mScratch, channels, frames);
  }
}
