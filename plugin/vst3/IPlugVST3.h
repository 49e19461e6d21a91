#pragma once
#include <mutex>
// The VST3 API class: the kit core presented to a VST3 host as one object that is component,
// audio processor and edit controller, with unit information and MIDI mapping.
//
// Files by role: IPlugVST3.cpp (life, host notifications, kit operations),
// IPlugVST3Processor.cpp (buses, setup, process), IPlugVST3Controller.cpp (parameters, units,
// programs, MIDI mapping, state).
//
// Threads. The host calls the controller and component faces from its user-interface thread,
// often under its own locks (some hand back output values from inside their process call), and
// process() from its audio thread. Restart requests and edit notifications are posted to mOutbox
// from any thread. They reach the host in the editor view's own run-loop turns, and at the end
// of a call the host makes on a thread that has never run process() for this instance (a host's
// user-interface thread where it processes elsewhere); never under the plug-in lock, inside our
// own delivery, or inside a call hosts make under their locks (host_locked_call). A changed value
// is also reported by the next process() as an output parameter change, and a restart that says
// the values changed reports them all there, so a host that processes on its user-interface
// thread and has no editor open still learns every change. What the host sends through
// setParamNormalized is its edit and is stored at once, unless it echoes a value the plug-in
// reported itself less than half a second ago (the newest report counted from when it was made,
// an older one from when a newer one replaced it: an echo never overwrites what plays) or the
// plug-in refuses it (the kept value goes back to the host). A value the host sent is never sent
// back as an edit.
#include <atomic>
#include <vector>

#include "IPlugBase.h"
#include "block_render.h"
#include "latest_transport.h"
#include "host_outbox.h"
#include "process_threads.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "public.sdk/source/vst/vstparameters.h"

class IPlugVST3View;

namespace vst3_faces {

// IComponent and IEditController share the names getState and setState; both faces carry the
// same state, so a host that keeps either one restores everything.
class component : public Steinberg::Vst::IComponent {
 public:
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return ReadState(state); }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return WriteState(state); }

 protected:
  virtual Steinberg::tresult ReadState(Steinberg::IBStream* state) = 0;
  virtual Steinberg::tresult WriteState(Steinberg::IBStream* state) = 0;
};

class controller : public Steinberg::Vst::EditController {
 public:
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return ReadState(state); }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return WriteState(state); }

 protected:
  virtual Steinberg::tresult ReadState(Steinberg::IBStream* state) = 0;
  virtual Steinberg::tresult WriteState(Steinberg::IBStream* state) = 0;
};

}  // namespace vst3_faces

class IPlugVST3 : public IPlugBase,
                  public Steinberg::Vst::IUnitInfo,
                  public vst3_faces::controller,
                  public vst3_faces::component,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IMidiMapping {
 public:
  using tresult = Steinberg::tresult;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  static constexpr ParamID kPresetId = 0x70727374;     // 'prst'
  static constexpr ParamID kSustainId = 0x73757374;    // 'sust'
  static constexpr ParamID kPitchBendId = 0x70697462;  // 'pitb'
  static constexpr ParamID kModWheelId = 0x6D6F6477;   // 'modw'

  explicit IPlugVST3(const plug_identity& id);
  ~IPlugVST3() override;

  // ---- IPluginBase (UI thread) ----
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // ---- IComponent (UI thread; setActive under the host's lock) ----
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                 Steinberg::int32 index, Steinberg::TBool state) override;
  tresult PLUGIN_API setActive(Steinberg::TBool state) override;

  // ---- IAudioProcessor (setupProcessing under the host's lock; process on the audio thread) ----
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // ---- IEditController (UI thread) ----
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, Steinberg::Vst::String128 string) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
  tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
  tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
  tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

  // ---- IUnitInfo (UI thread) ----
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                    Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                    Steinberg::Vst::CString attributeId, Steinberg::Vst::String128 attributeValue) override;
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                         Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                  Steinberg::int32 busIndex, Steinberg::int32 channel,
                                  Steinberg::Vst::UnitID& unitId) override;
  tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                        Steinberg::IBStream* data) override;

  // ---- IMidiMapping (UI thread) ----
  tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                 Steinberg::Vst::CtrlNumber midiControllerNumber, ParamID& id) override;

  // ---- kit operations this API class provides (any thread: they post) ----
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalizedValue) override;
  void EndInformHostOfParamChange(int idx) override;
  void InformHostOfProgramChange() override;
  void GetTime(ITimeInfo* timeInfo) override;
  // Tempo and time signature come from GetTime, as the kit's own do.
  int GetSamplePos() override;
  bool IsRenderingOffline() const override;
  void SetLatency(int samples) override;
  bool PopupHostContextMenuForParam(int paramIdx, int x, int y);
  void ResizeGraphics(int width, int height);

  // The editor's right press on a parameter's control (its own turn): the host that wants it
  // shows its context menu for the parameter, and the press is the host's once the menu popped
  // up. PopupHostContextMenuForParam shows that menu at x, y in the editor from the editor's turn
  // only; false when the host has none to show or the popup fails.
  bool HostTakesRightPress(int paramIdx, int x, int y) override;

  // Views register and leave (UI thread).
  void AddView(IPlugVST3View* view);
  void RemoveView(IPlugVST3View* view);
  // A view's run-loop turn starts (its view) or ends (the enclosing turn's view, or null);
  // returns the view it replaces. UI thread.
  IPlugVST3View* SwapTurnView(IPlugVST3View* view);
  // The editor view's run-loop timer or window events (inside a plugin_ui_turn): deliver what
  // was posted.
  void OnUIThreadTick();
  // Hands the host what was posted, inside the editor's own turn and outside every lock; else nothing.
  void DeliverHostNotifications();

  OBJ_METHODS(IPlugVST3, Steinberg::Vst::EditController)
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  REFCOUNT_METHODS(Steinberg::Vst::EditController)

 protected:
  // Written by process; the worker's transport poll copies it.
  latest_transport<Steinberg::Vst::ProcessContext> mTransport;
  Steinberg::Vst::ProcessSetup mProcessSetup{};       // under the plug-in lock
  std::atomic<bool> mOffline{false};                  // its process mode, for any thread
  std::vector<IPlugVST3View*> mViews;                 // UI thread
  IPlugVST3View* mTurnView = nullptr;                 // UI thread: whose turn runs now

 private:
  tresult ReadState(Steinberg::IBStream* state) override;
  tresult WriteState(Steinberg::IBStream* state) override;
  // Posts a restart for the host; one that says the values changed also reports them all.
  void RequestRestart(Steinberg::int32 flags);
  void PostEdit(int idx);
  // Neither on the audio thread, nor under the plug-in lock, nor inside a call hosts make under
  // their own locks.
  bool OutsideEveryLock() const;
  // The editor's own turn, for a view the host has not closed inside it, outside every lock and
  // our own delivery.
  bool InOpenViewTurn() const;
  // The host's menu for a parameter: none to show, or the popup's answer.
  enum class host_menu { none, shown, declined };
  host_menu PopupHostMenu(int paramIdx, int x, int y);
  bool MayCallHost() const;
  // At the end of a host call (host_call): delivers unless this thread has run process.
  void DeliverAfterHostCall();
  // Hands the host what was posted; one thread at a time, never re-entered.
  void Deliver();
  // Lives for a call the host makes into the controller; the outermost delivers at its end.
  class host_call {
   public:
    explicit host_call(IPlugVST3& plug) : plug(plug) {}
    ~host_call() {
      if (host_call_depth::Outermost()) plug.DeliverAfterHostCall();
    }
    host_call(const host_call&) = delete;
    host_call& operator=(const host_call&) = delete;

   private:
    host_call_depth depth;
    IPlugVST3& plug;
  };
  void AddOutputBus(int channels);
  void AddParameters();
  // The steps of process().
  void HandleParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  void HandleControllerParameter(ParamID id, double value);
  // A product parameter value the plug-in refuses: the host is told the value kept (any thread).
  void RefuseHostValue(int idx, double refused);
  void HandleEvents(Steinberg::Vst::IEventList* events);
  void ReportOutputChanges(Steinberg::Vst::IParameterChanges* changes);
  void ConnectOutputs(Steinberg::Vst::ProcessData& data, void* host[2]);
  // The bus list of a media type and direction; null for those this instrument has none of.
  Steinberg::Vst::BusList* FindBusList(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir);
  // Renders nFrames into the host's buffers in pieces of at most the block size.
  void RenderAudio(Steinberg::Vst::ProcessData& data);

  Steinberg::Vst::BusList mAudioOutputs;
  Steinberg::Vst::BusList mEventInputs;
  // The hosts told apart by name; 0 for any other, -1 until a host has named itself.
  static constexpr int kHostReaper = 1;
  static int IdentifyHost(const Steinberg::Vst::String128 name);
  // Written by initialize, read by setupProcessing and the editor, which hosts may call on
  // different threads.
  std::atomic<int> mHostId{-1};
  // Last values of the three controller parameters (pitch bend rests at the centre); written by
  // process, read by the host's user-interface thread.
  std::atomic<double> mSustainValue{0}, mPitchBendValue{0.5}, mModWheelValue{0};
  block_render::scratch mScratch;

  host_outbox mOutbox;
  process_threads mProcessThreads;
  std::atomic<bool> mHasHandler{false};
  // Held while one thread delivers: a host call-back inside it, or another thread, skips.
  std::atomic<bool> mDelivering{false};
};

// Channel count to VST3 speaker arrangement.
Steinberg::Vst::SpeakerArrangement GetSpeakerArrangementForChannels(int channels);
