#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IPlugVST3View.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kMaxScratch = 1 << 16;  // frames rendered at once, whatever block size a host claims

// Copies at most 127 characters, widening each byte.
void to_string128(const char* text, String128 out) {
  int i = 0;
  for (; text && text[i] && i < 127; ++i) out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

double to_normalized(const IParam& p, double plain) {
  if (p.GetMax() == p.GetMin()) return 0;
  plain = std::clamp(plain, p.GetMin(), p.GetMax());
  return std::pow((plain - p.GetMin()) / (p.GetMax() - p.GetMin()), 1.0 / p.GetShape());
}

double to_plain(const IParam& p, double normalized) {
  return std::pow(normalized, p.GetShape()) * (p.GetMax() - p.GetMin()) + p.GetMin();
}

void display_text(const IParam& p, double normalized, String128 out) {
  double plain = to_plain(p, normalized);
  char text[32];
  if (p.GetPrecision() == 0)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(plain));
  else
    std::snprintf(text, sizeof text, "%.*f", p.GetPrecision(), plain);
  to_string128(text, out);
}

// One product parameter as the host sees it.
class IPlugParameter : public Parameter {
 public:
  IPlugParameter(IParam* param, ParamID id) : mParam(param) {
    to_string128(param->GetNameForHost(), info.title);
    to_string128(param->GetLabelForHost(), info.units);
    info.id = id;
    info.stepCount = 0;
    info.defaultNormalizedValue = to_normalized(*param, param->GetDefault());
    valueNormalized = info.defaultNormalizedValue;
    info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
    info.unitId = kRootUnitId;
    precision = param->GetPrecision();
  }
  void toString(ParamValue normalized, String128 string) const override { display_text(*mParam, normalized, string); }
  bool fromString(const TChar* string, ParamValue& normalized) const override {
    char text[128];
    int i = 0;
    for (; string && string[i] && i < 127; ++i) text[i] = static_cast<char>(string[i] < 128 ? string[i] : '?');
    text[i] = 0;
    normalized = to_normalized(*mParam, std::strtod(text, nullptr));
    return true;
  }
  ParamValue toPlain(ParamValue normalized) const override { return to_plain(*mParam, normalized); }
  ParamValue toNormalized(ParamValue plain) const override { return to_normalized(*mParam, plain); }
  OBJ_METHODS(IPlugParameter, Parameter)

 private:
  IParam* mParam;
};

int bit_count(SpeakerArrangement arr) {
  int n = 0;
  for (; arr; arr &= arr - 1) ++n;
  return n;
}

}  // namespace

SpeakerArrangement GetSpeakerArrangementForChannels(int channels) {
  switch (channels) {
    case 1: return 0x80000;
    case 2: return 3;
    case 3: return 259;
    case 4: return 0xF00000;
    case 5: return 55;
    case 6: return 63;
    default: return 0;
  }
}

IPlugVST3::IPlugVST3(const plug_identity& id)
    : IPlugBase(id), mAudioOutputs(kAudio, kOutput), mEventInputs(kEvent, kInput) {
  SetOutputChannelConnections(0, NOutChannels(), true);
  mViews.reserve(10);
}

IPlugVST3::~IPlugVST3() = default;

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
  QUERY_INTERFACE(iid, obj, IUnitInfo::iid, IUnitInfo)
  QUERY_INTERFACE(iid, obj, IMidiMapping::iid, IMidiMapping)
  QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
  QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
  return EditController::queryInterface(iid, obj);
}

void IPlugVST3::AddOutputBus(int channels) {
  char name[32];
  std::snprintf(name, sizeof name, "Output %i", static_cast<int>(mAudioOutputs.size()) + 1);
  String128 wide;
  to_string128(name, wide);
  mAudioOutputs.push_back(owned(new AudioBus(wide, kMain, BusInfo::kDefaultActive, GetSpeakerArrangementForChannels(channels))));
}

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context) {
  try {
    tresult result = EditController::initialize(context);
    if (context) {
      FUnknownPtr<IHostApplication> app(context);
      if (app) {
        String128 name{};
        if (app->getName(name) == kResultOk) mHostId = 0;  // no host needs special care here
      }
    }
    if (result == kResultOk) {
      for (int pair = 0; pair < NOutChannels() / 2; ++pair) AddOutputBus(2);
      if (NOutChannels() % 2) AddOutputBus(1);
      if (DoesMIDI()) {
        String128 midi;
        to_string128("MIDI Input", midi);
        mEventInputs.push_back(owned(new EventBus(midi, kMain, BusInfo::kDefaultActive, 1)));
      }
      String128 text;
      if (NPresets() > 0) {
        to_string128("Preset", text);
        parameters.addParameter(text, nullptr, NPresets(), 0.0, ParameterInfo::kIsProgramChange, kPresetId);
      }
      for (int i = 0; i < NParams(); ++i) parameters.addParameter(new IPlugParameter(GetParam(i), static_cast<ParamID>(i)));
      to_string128("Sustain", text);
      parameters.addParameter(text, nullptr, 1, 0.0, 0, kSustainId);
      to_string128("Pitch Bend", text);
      parameters.addParameter(text, nullptr, 0, 0.5, 0, kPitchBendId);
      to_string128("Mod Wheel", text);
      parameters.addParameter(text, nullptr, 0, 0.0, 0, kModWheelId);
    }
    RestorePreset(0);
    return result;
  } catch (...) {
    return kInternalError;
  }
}

tresult PLUGIN_API IPlugVST3::terminate() {
  mViews.clear();
  mAudioOutputs.clear();
  mEventInputs.clear();
  parameters.removeAll();
  return EditController::terminate();
}

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
  if (type == kAudio && dir == kOutput) return static_cast<int32>(mAudioOutputs.size());
  if (type == kEvent && dir == kInput) return static_cast<int32>(mEventInputs.size());
  return 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) {
  BusList* list = (type == kAudio && dir == kOutput) ? &mAudioOutputs
                  : (type == kEvent && dir == kInput) ? &mEventInputs
                                                      : nullptr;
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  info.mediaType = type;
  info.direction = dir;
  return list->at(static_cast<size_t>(index))->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  BusList* list = (type == kAudio && dir == kOutput) ? &mAudioOutputs
                  : (type == kEvent && dir == kInput) ? &mEventInputs
                                                      : nullptr;
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  list->at(static_cast<size_t>(index))->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool) {
  critical_section_guard lock(mMutex);
  DeliverPendingRestart();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts) {
  try {
    for (int i = 0; i < NInChannels(); ++i) mInConnected[static_cast<size_t>(i)] = false;
    SetOutputChannelConnections(0, NOutChannels(), false);
    const int ins = (numIns >= 1 && inputs) ? bit_count(inputs[0]) : 0;
    const int outs = (numOuts >= 1 && outputs) ? bit_count(outputs[0]) : 0;
    if (!LegalIO(ins, outs)) return kResultFalse;
    // One output bus and no audio input is all this instrument has.
    if (numOuts != static_cast<int32>(mAudioOutputs.size()) || numIns > 1) return kResultFalse;
    if (!mAudioOutputs.empty()) {
      auto* bus = static_cast<AudioBus*>(mAudioOutputs.at(0).get());
      if (bit_count(bus->getArrangement()) != outs) {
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

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
  if (setup.symbolicSampleSize > 1) return kResultFalse;
  try {
    {
      critical_section_guard lock(mMutex);
      if (std::isfinite(setup.sampleRate) && setup.sampleRate > 0) SetSampleRate(setup.sampleRate);
      SetBypassed(false);
      const int block = std::clamp<int>(setup.maxSamplesPerBlock, 0, kMaxScratch);
      SetBlockSize(block);
      for (auto& s : mScratch) s.assign(static_cast<size_t>(block), 0.0);
      mProcessSetup = setup;
    }
    Reset();
    if (mHostId != 0 && componentHandler) RequestRestart(kMidiCCAssignmentChanged);
    DeliverPendingRestart();
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

void IPlugVST3::HandleParameterChanges(IParameterChanges* changes) {
  if (!changes) return;
  bool preset_changed = false;
  const int32 n = changes->getParameterCount();
  for (int32 i = 0; i < n; ++i) {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue) continue;
    const int32 points = queue->getPointCount();
    int32 offset = 0;
    ParamValue v = 0;
    if (points <= 0 || queue->getPoint(points - 1, offset, v) != kResultOk || !std::isfinite(v)) continue;
    v = std::clamp(v, 0.0, 1.0);
    const ParamID id = queue->getParameterId();
    const bool controllers_blocked = preset_changed || mRestartRequested;
    if (id == kPresetId) {
      RestorePreset(PresetIdxFromNormalized(v));
      preset_changed = true;
    } else if (id == kModWheelId || id == kSustainId || id == kPitchBendId) {
      if (controllers_blocked) continue;
      IMidiMsg msg;
      if (id == kModWheelId) {
        mModWheelValue = v;
        msg = IMidiMsg(0, 0xB0, 1, static_cast<uint8_t>(std::clamp(static_cast<int>(v * 127), 0, 127)));
      } else if (id == kSustainId) {
        mSustainValue = v;
        msg = IMidiMsg(0, 0xB0, 64, static_cast<uint8_t>(std::clamp(static_cast<int>(v * 127), 0, 127)));
      } else {
        mPitchBendValue = v;
        const int b = std::clamp(8192 + static_cast<int>(v * 8192), 0, 16383);
        msg = IMidiMsg(0, 0xE0, static_cast<uint8_t>(b & 0x7F), static_cast<uint8_t>(b >> 7), 0);
      }
      ProcessMidiMsg(&msg);
    } else if (id < static_cast<ParamID>(NParams())) {
      const int idx = static_cast<int>(id);
      if (!AcceptParamChange(idx, v)) continue;
      GetParam(idx)->SetNormalized(v);
      if (IGraphics* gui = GetGUI()) gui->SetParameterFromPlug(idx, v, true);
      OnParamChange(idx);
    }
  }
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
      IMidiMsg msg(offset, static_cast<uint8_t>(0x90 | (on.channel & 0x0F)), static_cast<uint8_t>(on.pitch),
                   static_cast<uint8_t>(velocity));
      ProcessMidiMsg(&msg);
    } else if (e.type == Event::kNoteOffEvent) {
      const auto& off = e.noteOff;
      if (off.pitch < 0 || off.pitch > 127) continue;
      IMidiMsg msg(offset, static_cast<uint8_t>(0x80 | (off.channel & 0x0F)), static_cast<uint8_t>(off.pitch), 0);
      ProcessMidiMsg(&msg);
    }
  }
}

void IPlugVST3::RenderAudio(ProcessData& data) {
  const int frames = data.numSamples;
  if (frames <= 0 || !data.outputs) return;

  // Host channels that the kit's two output channels write into; null = unconnected.
  void* host[2] = {nullptr, nullptr};
  int kit = 0;
  for (int32 b = 0; b < data.numOutputs; ++b) {
    AudioBusBuffers& bus = data.outputs[b];
    bus.silenceFlags = 0;
    const bool active = b < static_cast<int32>(mAudioOutputs.size()) && mAudioOutputs.at(static_cast<size_t>(b))->isActive();
    void** channels = data.symbolicSampleSize == kSample64 ? reinterpret_cast<void**>(bus.channelBuffers64)
                                                           : reinterpret_cast<void**>(bus.channelBuffers32);
    for (int32 c = 0; c < bus.numChannels; ++c) {
      void* buffer = channels ? channels[c] : nullptr;
      // Start silent: channels the kit does not write stay quiet.
      if (buffer) {
        if (data.symbolicSampleSize == kSample64)
          std::fill_n(static_cast<double*>(buffer), frames, 0.0);
        else
          std::fill_n(static_cast<float*>(buffer), frames, 0.0f);
      }
      if (kit < 2 && kit < NOutChannels()) host[kit++] = active ? buffer : nullptr;
    }
  }
  for (int c = 0; c < NOutChannels() && c < 2; ++c) mOutConnected[static_cast<size_t>(c)] = host[c] != nullptr;

  const int block = static_cast<int>(mScratch[0].size());
  if (block == 0 || GetIsBypassed() || (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64))
    return;  // before setupProcessing, bypassed, or an unknown sample size: silence

  for (int done = 0; done < frames;) {
    const int n = std::min(block, frames - done);
    double* outs[2];
    for (int c = 0; c < 2; ++c) {
      if (data.symbolicSampleSize == kSample64 && host[c])
        outs[c] = static_cast<double*>(host[c]) + done;
      else
        outs[c] = mScratch[c].data();
    }
    ProcessDoubleReplacing(nullptr, outs, n);
    if (data.symbolicSampleSize == kSample32) {
      for (int c = 0; c < 2; ++c)
        if (host[c]) {
          float* dst = static_cast<float*>(host[c]) + done;
          for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(mScratch[c][static_cast<size_t>(i)]);
        }
    }
    done += n;
  }
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data) {
  audio_thread_scope audio;
  critical_section_guard lock(mMutex);
  try {
    if (data.processContext) mProcessContext = *data.processContext;
    HandleParameterChanges(data.inputParameterChanges);
    mRestartRequested = false;
    HandleEvents(data.inputEvents);
    RenderAudio(data);
  } catch (...) {
    // The host's audio thread never sees an exception.
  }
  return kResultOk;
}

tresult IPlugVST3::GetControllerState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    critical_section_guard lock(mMutex);
    ByteChunk chunk;
    if (!SerializeState(chunk)) return kResultFalse;
    chunk.PutInt32(GetIsBypassed() ? 1 : 0);
    int32 written = 0;
    if (state->write(const_cast<uint8_t*>(chunk.GetBytes()), chunk.Size(), &written) != kResultOk ||
        written != chunk.Size())
      return kResultFalse;  // the host did not take the whole state
    DeliverPendingRestart();
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

tresult IPlugVST3::SetControllerState(IBStream* state) {
  if (!state) return kInvalidArgument;
  try {
    critical_section_guard lock(mMutex);
    ByteChunk current;
    SerializeState(current);
    const int n = current.Size();
    if (n == 0) return kResultFalse;
    // Read everything first: a short stream applies nothing.
    ByteChunk incoming;
    incoming.Resize(static_cast<size_t>(n) + 4);
    int32 total = 0;
    while (total < n + 4) {
      int32 got = 0;
      if (state->read(incoming.Data() + total, n + 4 - total, &got) != kResultOk || got <= 0) break;
      total += got;
    }
    if (total < n + 4) return kResultFalse;
    int32 bypass = 0;
    incoming.GetInt32(&bypass, n);
    incoming.Resize(static_cast<size_t>(n));
    if (UnserializeState(incoming, 0) < 0) return kResultFalse;
    SetBypassed(bypass != 0);
    RedrawParamControls();
    DeliverPendingRestart();
    return kResultOk;
  } catch (...) {
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream*) { return kNotImplemented; }

int32 PLUGIN_API IPlugVST3::getParameterCount() { return parameters.getParameterCount(); }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 index, ParameterInfo& info) {
  // The SDK's container throws for an index past its end; a host gets an answer instead.
  if (index < 0 || index >= parameters.getParameterCount()) return kInvalidArgument;
  Parameter* p = parameters.getParameterByIndex(index);
  if (!p) return kResultFalse;
  info = p->getInfo();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!p || !string) return kResultFalse;
  display_text(*p, value, string);
  return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plain) {
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return p ? to_normalized(*p, plain) : plain;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id) {
  if (!OnAudioThread()) DeliverPendingRestart();
  if (id == kPresetId) return NPresets() > 0 ? static_cast<double>(GetCurrentPresetIdx()) / NPresets() : 0;
  if (id == kSustainId) return mSustainValue;
  if (id == kPitchBendId) return mPitchBendValue;
  if (id == kModWheelId) return mModWheelValue;
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  return p ? p->GetNormalized() : 0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  IParam* p = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
  if (!p) return kResultFalse;
  p->SetNormalized(value);
  return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  try {
    auto* view = new IPlugVST3View(this);
    AddView(view);
    return view;
  } catch (...) {
    return nullptr;
  }
}

tresult PLUGIN_API IPlugVST3::setKnobMode(KnobMode) { return kResultOk; }
tresult PLUGIN_API IPlugVST3::openHelp(TBool) { return kResultFalse; }
tresult PLUGIN_API IPlugVST3::openAboutBox(TBool) { return kResultFalse; }

int32 PLUGIN_API IPlugVST3::getUnitCount() { return 1; }

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  to_string128("Root Unit", info.name);
  info.programListId = kPresetId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount() { return NPresets() > 0 ? 1 : 0; }

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (listIndex != 0 || NPresets() == 0) return kResultFalse;
  info.id = kPresetId;
  to_string128("Factory Presets", info.name);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
  if (listId != static_cast<ProgramListID>(kPresetId) || !name) return kResultFalse;
  to_string128(programIndex >= 0 && programIndex < NPresets() ? GetPresetName(programIndex) : "", name);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::hasProgramPitchNames(ProgramListID, int32) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getProgramPitchName(ProgramListID, int32, int16, String128) { return kNotImplemented; }
UnitID PLUGIN_API IPlugVST3::getSelectedUnit() { return 0; }
tresult PLUGIN_API IPlugVST3::selectUnit(UnitID) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) { return kNotImplemented; }
tresult PLUGIN_API IPlugVST3::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16, CtrlNumber number, ParamID& id) {
  if (IsMidiLearnActive()) {
    if (number < 2 || number > 119) return kResultFalse;
    id = static_cast<ParamID>(GetMidiLearnParamBase() + number - 2);
    return kResultOk;
  }
  if (busIndex != 0 || number < 0 || number >= kCCMapSize) return kResultFalse;
  const int entry = mCCMap[number];
  if (entry == -1) return kResultFalse;
  id = static_cast<ParamID>(entry);
  return kResultOk;
}

void IPlugVST3::BeginInformHostOfParamChange(int idx) {
  if (componentHandler) componentHandler->beginEdit(static_cast<ParamID>(idx));
}
void IPlugVST3::InformHostOfParamChange(int idx, double normalized) {
  if (componentHandler) componentHandler->performEdit(static_cast<ParamID>(idx), normalized);
}
void IPlugVST3::EndInformHostOfParamChange(int idx) {
  if (componentHandler) componentHandler->endEdit(static_cast<ParamID>(idx));
}

void IPlugVST3::InformHostOfProgramChange() {
  if (componentHandler) RequestRestart(kParamValuesChanged | kMidiCCAssignmentChanged);
}

void IPlugVST3::RequestRestart(int32 flags) {
  mRestartRequested = true;
  if (!componentHandler) return;
  // The host takes restart requests on its user-interface thread; from the audio thread
  // they wait for the next call that comes from there.
  if (OnAudioThread()) {
    mPendingRestartFlags.fetch_or(flags);
    return;
  }
  componentHandler->restartComponent(flags);
}

void IPlugVST3::DeliverPendingRestart() {
  const int32 flags = mPendingRestartFlags.exchange(0);
  if (!flags || !componentHandler) return;
  mRestartRequested = true;
  componentHandler->restartComponent(flags);
}

void IPlugVST3::SetLatency(int samples) {
  mIdentity.latency = samples;
  mRestartRequested = true;
  if (componentHandler) RequestRestart(kLatencyChanged);
}

void IPlugVST3::GetTime(ITimeInfo* t) {
  if (!t) return;
  const ProcessContext& c = mProcessContext;
  t->mTempo = c.tempo;
  t->mSamplePos = static_cast<double>(c.projectTimeSamples);
  t->mPPQPos = c.projectTimeMusic;
  t->mLastBar = c.barPositionMusic;
  t->mCycleStart = c.cycleStartMusic;
  t->mCycleEnd = c.cycleEndMusic;
  t->mNumerator = c.timeSigNumerator;
  t->mDenominator = c.timeSigDenominator;
  t->mTransportIsRunning = (c.state & ProcessContext::kPlaying) != 0;
  t->mTransportLoopEnabled = (c.state & ProcessContext::kCycleActive) != 0;
}

bool IPlugVST3::IsRenderingOffline() const { return mProcessSetup.processMode == kOffline; }
int IPlugVST3::GetSamplePos() const { return static_cast<int>(mProcessContext.projectTimeSamples); }
double IPlugVST3::GetTempo() const { return mProcessContext.tempo; }
void IPlugVST3::GetTimeSig(int* numerator, int* denominator) const {
  if (numerator) *numerator = mProcessContext.timeSigNumerator;
  if (denominator) *denominator = mProcessContext.timeSigDenominator;
}

void IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y) {
  if (!componentHandler || mViews.empty()) return;
  FUnknownPtr<IComponentHandler3> handler3(componentHandler);
  if (!handler3) return;
  ParamID id = static_cast<ParamID>(paramIdx);
  if (IContextMenu* menu = handler3->createContextMenu(mViews.front(), &id)) {
    menu->popup(x, y);
    menu->release();
  }
}

void IPlugVST3::ResizeGraphics(int width, int height) {
  if (!GetGUI()) return;
  for (IPlugVST3View* view : mViews)
    if (view->RequestResize(width, height)) return;
}

void IPlugVST3::AddView(IPlugVST3View* view) { mViews.push_back(view); }

void IPlugVST3::RemoveView(IPlugVST3View* view) {
  auto it = std::find(mViews.begin(), mViews.end(), view);
  if (it != mViews.end()) mViews.erase(it);
}
