// The VST3 API class: construction, initialisation, the host notifications and the kit
// operations the plug-in class calls.
#include "IPlugVST3.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "IPlugVST3Parameter.h"
#include "IPlugVST3View.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3_text::to_string128;

SpeakerArrangement GetSpeakerArrangementForChannels(int channels) {
  switch (channels) {
    case 1: return SpeakerArr::kMono;
    case 2: return SpeakerArr::kStereo;
    case 3: return SpeakerArr::k30Music;
    case 4: return SpeakerArr::kAmbi1stOrderACN;
    case 5: return SpeakerArr::k50;
    case 6: return SpeakerArr::k51;
    default: return 0;
  }
}

int IPlugVST3::IdentifyHost(const String128 name) {
  // The host may fill all 128 characters without an end; only ASCII letters fold, so no wider
  // character reads as one of the name's.
  char lower[128] = {};
  for (size_t i = 0; i < 127 && name[i]; ++i) {
    const char16 c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c < 0x80 ? static_cast<char>(c) : '?';
  }
  return std::string_view(lower).find("reaper") != std::string_view::npos ? kHostReaper : 0;
}

IPlugVST3::IPlugVST3(const plug_identity& id)
    : IPlugBase(id), mAudioOutputs(kAudio, kOutput), mEventInputs(kEvent, kInput), mOutbox(id.nParams) {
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

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context) {
  try {
    tresult result = EditController::initialize(context);
    if (context) {
      FUnknownPtr<IHostApplication> app(context);
      if (app) {
        String128 name{};
        if (app->getName(name) == kResultOk) mHostId = IdentifyHost(name);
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
      AddParameters();
    }
    RestorePreset(0);
    // The values are preset 0's now, not the table defaults the parameter list announced: the
    // host re-reads them at the editor's first turn, and the first block reports them.
    RequestRestart(kParamValuesChanged);
    return result;
  } catch (...) {
    return kInternalError;
  }
}

void IPlugVST3::AddParameters() {
  String128 text;
  if (NPresets() > 0) {
    to_string128("Preset", text);
    // Hosts select program i of N by sending i / (N - 1).
    parameters.addParameter(text, nullptr, NPresets() - 1, 0.0, ParameterInfo::kIsProgramChange, kPresetId);
  }
  for (int i = 0; i < NParams(); ++i) parameters.addParameter(new IPlugParameter(GetParam(i), static_cast<ParamID>(i)));
  to_string128("Sustain", text);
  parameters.addParameter(text, nullptr, 1, 0.0, 0, kSustainId);
  to_string128("Pitch Bend", text);
  parameters.addParameter(text, nullptr, 0, 0.5, 0, kPitchBendId);
  to_string128("Mod Wheel", text);
  parameters.addParameter(text, nullptr, 0, 0.0, 0, kModWheelId);
}

tresult PLUGIN_API IPlugVST3::terminate() {
  mViews.clear();
  mAudioOutputs.clear();
  mEventInputs.clear();
  parameters.removeAll();
  return EditController::terminate();
}

// ---- host notifications ----

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
  const tresult result = EditController::setComponentHandler(handler);
  mHasHandler = componentHandler != nullptr;
  return result;
}

bool IPlugVST3::OutsideEveryLock() const {
  return !OnAudioThread() && !mMutex.HeldByCurrentThread() && !host_locked_call::Active();
}

// A view the host closed inside its own turn reaches the host no more in that turn: what waits
// goes at the next host call or another view's turn.
bool IPlugVST3::InOpenViewTurn() const {
  return plugin_ui_turn::Active() && mTurnView && mTurnView->IsOpen();
}

bool IPlugVST3::MayCallHost() const { return InOpenViewTurn() && OutsideEveryLock() && !mDelivering; }

void IPlugVST3::DeliverHostNotifications() {
  if (InOpenViewTurn()) Deliver();
}

void IPlugVST3::DeliverAfterHostCall() {
  // A host that processes on this thread may hold its process lock in any call it makes here,
  // and its component handler may wait for that lock.
  if (!mProcessThreads.HasRun()) Deliver();
}

void IPlugVST3::Deliver() {
  if (!OutsideEveryLock() || !componentHandler || mOutbox.Empty()) return;
  if (mDelivering.exchange(true, std::memory_order_acq_rel)) return;
  IPtr<IComponentHandler> handler = componentHandler;  // the host may replace it meanwhile
  // A view that the host closes inside this delivery ends its turn: the rest waits for the next
  // host call or another view's turn.
  const bool view_turn = InOpenViewTurn();
  auto view_closed = [&] { return view_turn && !InOpenViewTurn(); };
  try {
    mOutbox.TakeEdits([&](int idx) {
      if (view_closed()) return mOutbox.ReturnEdit(idx);
      IParam* p = GetParam(idx);
      if (!p) return;
      const ParamID id = static_cast<ParamID>(idx);
      const double value = p->GetNormalized();
      // Noted first: a host may hand the value straight back from inside performEdit.
      mOutbox.NoteReported(idx, value);
      handler->beginEdit(id);
      handler->performEdit(id, value);
      handler->endEdit(id);
    });
    if (const int32 flags = view_closed() ? 0 : mOutbox.TakeRestart()) handler->restartComponent(flags);
  } catch (...) {
    // A host's exception stays on its side of the call.
  }
  mDelivering.store(false, std::memory_order_release);
}

void IPlugVST3::OnUIThreadTick() { DeliverHostNotifications(); }

void IPlugVST3::RequestRestart(int32 flags) {
  if (flags & kParamValuesChanged) mOutbox.PostAllOutputs();
  mOutbox.PostRestart(flags);
  DeliverHostNotifications();
}

void IPlugVST3::PostEdit(int idx) {
  if (idx == host_value_scope::Current()) return;  // the host's own value
  mOutbox.PostEdit(idx);
}

void IPlugVST3::BeginInformHostOfParamChange(int idx) { PostEdit(idx); }
void IPlugVST3::InformHostOfParamChange(int idx, double) { PostEdit(idx); }
void IPlugVST3::EndInformHostOfParamChange(int idx) {
  PostEdit(idx);
  DeliverHostNotifications();
}

void IPlugVST3::InformHostOfProgramChange() { RequestRestart(kParamValuesChanged | kMidiCCAssignmentChanged); }

void IPlugVST3::SetLatency(int samples) {
  IPlugBase::SetLatency(samples);
  RequestRestart(kLatencyChanged);
}

// ---- transport ----

void IPlugVST3::GetTime(ITimeInfo* t) {
  if (!t) return;
  ProcessContext c{};
  mTransport.Copy(c);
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

// The low 32 bits of the host's 64-bit count, exact past the 53 bits the kit's double keeps.
int IPlugVST3::GetSamplePos() {
  ProcessContext c{};
  mTransport.Copy(c);
  return static_cast<int>(static_cast<int32>(c.projectTimeSamples));
}

bool IPlugVST3::IsRenderingOffline() const { return mOffline.load(std::memory_order_relaxed); }

// ---- editor ----

// A press that reached the host's menu is the host's, whatever the popup answers: the host's
// loop may have taken its release, so a press handed on to the control could never end.
bool IPlugVST3::HostTakesRightPress(int paramIdx, int x, int y) {
  return mHostId == kHostReaper && PopupHostMenu(paramIdx, x, y) != host_menu::none;
}

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y) {
  return PopupHostMenu(paramIdx, x, y) == host_menu::shown;
}

IPlugVST3::host_menu IPlugVST3::PopupHostMenu(int paramIdx, int x, int y) {
  if (!GetParam(paramIdx) || !componentHandler || !MayCallHost()) return host_menu::none;
  bool reached = false;
  try {
    FUnknownPtr<IComponentHandler3> handler3(componentHandler);
    if (!handler3) return host_menu::none;
    ParamID id = static_cast<ParamID>(paramIdx);
    // The menu belongs to the view whose window took the press; its turn holds it meanwhile.
    IPtr<IContextMenu> menu(handler3->createContextMenu(mTurnView, &id), false);
    if (!menu) return host_menu::none;
    reached = true;
    return menu->popup(x, y) == kResultOk ? host_menu::shown : host_menu::declined;
  } catch (...) {
    // A host's exception stays on its side.
    return reached ? host_menu::declined : host_menu::none;
  }
}

void IPlugVST3::ResizeGraphics(int width, int height) {
  if (!GetGUI()) return;
  // From a view's turn, the request belongs to that view.
  if (InOpenViewTurn()) {
    mTurnView->RequestResize(width, height);
    return;
  }
  for (IPlugVST3View* view : mViews)
    if (view->RequestResize(width, height)) return;
}

void IPlugVST3::AddView(IPlugVST3View* view) { mViews.push_back(view); }

IPlugVST3View* IPlugVST3::SwapTurnView(IPlugVST3View* view) {
  std::swap(view, mTurnView);
  return view;
}

void IPlugVST3::RemoveView(IPlugVST3View* view) {
  auto it = std::find(mViews.begin(), mViews.end(), view);
  if (it != mViews.end()) mViews.erase(it);
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
  if (!name || std::string_view(name) != "editor") return nullptr;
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
