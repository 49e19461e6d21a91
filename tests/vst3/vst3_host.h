#pragma once
// A small VST3 host for the tests: loads a bundle, and provides the host-side objects a
// plug-in talks to (application, component handler, streams, parameter changes, events,
// process buffers, plug frame with a Linux run loop). Everything records what it was told.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace vst3_host {

using Steinberg::FUnknown;
using Steinberg::IPtr;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::int32;
using Steinberg::uint32;

// UTF-16 (as the SDK's String128 and char16 fields hold it) to UTF-8, up to the first NUL
// or max characters.
std::string to_utf8(const Steinberg::char16* s, size_t max = 128);
void to_utf16(const std::string& s, Steinberg::Vst::String128 out);

// Shared reference counting for the host objects; they live on the heap and die with
// their last reference, so a plug-in that keeps one past our scope stays safe.
class ref_count {
 public:
  uint32 add() { return ++count_; }
  uint32 drop() { return --count_; }
  uint32 value() const { return count_; }

 private:
  std::atomic<uint32> count_{1};
};

#define VST3_HOST_REFCOUNT                                   \
  uint32 PLUGIN_API addRef() override { return refs.add(); } \
  uint32 PLUGIN_API release() override {                     \
    const uint32 left = refs.drop();                         \
    if (left == 0) delete this;                              \
    return left;                                             \
  }                                                          \
  ref_count refs;

// ---- the bundle ----
class module {
 public:
  ~module();
  // <bundle>/Contents/x86_64-linux/<bundle stem>.so; ModuleEntry, then GetPluginFactory.
  bool Load(const std::string& bundle_dir, std::string* error);
  // ModuleExit, then dlclose; false when either reports failure.
  bool Unload(std::string* error = nullptr);

  static std::string LibraryPath(const std::string& bundle_dir);
  void* Symbol(const char* name) const;
  void* handle() const { return handle_; }
  Steinberg::IPluginFactory* factory() const { return factory_; }
  // Lets go of the module's own factory reference (a host that keeps none), and takes one again.
  void DropFactory() { factory_ = nullptr; }
  bool AcquireFactory();

 private:
  void* handle_ = nullptr;
  bool entered_ = false;
  IPtr<Steinberg::IPluginFactory> factory_;
};

// ---- host context ----
class host_application final : public Steinberg::Vst::IHostApplication {
 public:
  tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

  // The name getName gives; one of 128 characters or more fills the whole String128 with no end.
  std::u16string name = u"varnix test host";
};

struct edit_call {
  enum kind_t { begin, perform, end } kind;
  Steinberg::Vst::ParamID id;
  double value;  // perform only
};

// The lock a strict host holds around setActive, setupProcessing, process, getState and setState,
// as JUCE-based hosts do. It is not re-entrant: a thread that takes it again waits for good, as
// such a host's spin lock does, until a watchdog breaks the lock. A broken lock lets every
// caller through, so a test that would hang goes on and fails.
class host_process_lock {
 public:
  void lock();
  void unlock();
  bool HeldByCurrentThread() const { return owner.load() == std::this_thread::get_id(); }
  void Break();

 private:
  std::mutex m;
  std::condition_variable cv;
  bool held = false, broken = false;
  int depth = 0;  // the owner's entries, once broken
  std::atomic<std::thread::id> owner{};
};

// Fails a test that stops making progress instead of letting it hang: when Progress() has not
// been called for `patience`, it breaks the lock and Fired() turns true.
class watchdog {
 public:
  watchdog(host_process_lock& lock, std::chrono::seconds patience);
  ~watchdog();
  watchdog(const watchdog&) = delete;
  watchdog& operator=(const watchdog&) = delete;
  void Progress();
  bool Fired() const { return fired; }

 private:
  host_process_lock& lock;
  std::chrono::seconds patience;
  std::mutex m;
  std::condition_variable cv;
  long steps = 0;
  bool stop = false;
  std::atomic<bool> fired{false};
  std::thread thread;
};

// One call from the plug-in to the host, with where it came from.
struct callback_record {
  enum kind_t { begin, perform, end, restart } kind;
  Steinberg::Vst::ParamID id;  // edits
  double value;                // perform
  int32 flags;                 // restart
  std::thread::id thread;
  bool under_host_lock;  // the calling thread held the host's process lock (a real host hangs)
  bool plugin_locked;    // the plug-in lock was held meanwhile: another thread could not get in
};

// A context menu the plug-in asked the host for, and what became of it.
struct context_menu_record {
  Steinberg::IPlugView* view = nullptr;
  bool has_param = false;
  Steinberg::Vst::ParamID param = 0;
  bool popped_up = false;
  Steinberg::UCoord x = 0, y = 0;
  std::thread::id thread;
  bool under_host_lock = false;  // at the request
};

class component_handler final : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler3 {
 public:
  tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;
  // Answered only while context_menus is set; null while menus_refused is set.
  Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* view,
                                                             const Steinberg::Vst::ParamID* param) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

  // Whether the handler answers IComponentHandler3, as hosts with parameter menus do.
  bool context_menus = false;
  bool menus_refused = false;
  std::vector<context_menu_record> Menus() const;
  void MenuPoppedUp(size_t record, Steinberg::UCoord x, Steinberg::UCoord y);

  // Copies, safe while the plug-in may still call in.
  std::vector<callback_record> Log() const;
  void ClearLog();

  // What the handler records with each call. host_lock: the strict host's lock; a restart takes
  // it as such a host does (skipped, and recorded, when this thread holds it already).
  // strict: every call takes host_lock, held or not, as a host whose handler waits for its
  // process lock does; a call from inside the host's locked call then waits until a watchdog
  // breaks the lock. plugin_lock_probe: asks from another thread whether the plug-in lock can
  // be had (true: it can); it is given a second and then counted as held.
  host_process_lock* host_lock = nullptr;
  bool strict = false;
  std::function<bool()> plugin_lock_probe;

  std::vector<edit_call> edits;
  std::vector<int32> restarts;

  // What the host does from inside a call of the plug-in's, on the calling thread, after
  // recording it: inside beginEdit, performEdit and endEdit (value 0 but for performEdit), and
  // inside its context menu's popup (hosts' menus run a loop of their own there), which then
  // answers popup_answer.
  std::function<void(callback_record::kind_t, Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue)> on_edit;
  std::function<void()> on_popup;
  tresult popup_answer = Steinberg::kResultOk;

 private:
  void Record(callback_record r);
  void TakeLock(bool restart);
  mutable std::mutex log_mutex;
  std::vector<callback_record> log;
  std::vector<context_menu_record> menus;
};

// The host's menu for a parameter: holds no items of the plug-in's; popup records where.
class context_menu final : public Steinberg::Vst::IContextMenu {
 public:
  context_menu(component_handler* owner, size_t record) : owner(owner), record(record) {}
  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, Steinberg::Vst::IContextMenuTarget**) override {
    return Steinberg::kResultFalse;
  }
  tresult PLUGIN_API addItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override {
    return Steinberg::kResultOk;
  }
  tresult PLUGIN_API popup(Steinberg::UCoord x, Steinberg::UCoord y) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

 private:
  IPtr<component_handler> owner;
  size_t record;
};

// A growable byte stream. write_limit caps the total size the stream takes: a write that
// goes past it stores what fits, reports that count and answers kResultFalse. Reads past the
// end return what is there with the count, as the SDK's memory stream does.
class memory_stream final : public Steinberg::IBStream {
 public:
  memory_stream() = default;
  explicit memory_stream(std::vector<char> bytes) : data(std::move(bytes)) {}

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

  std::vector<char> data;
  size_t position = 0;
  size_t write_limit = SIZE_MAX;
};

class param_value_queue final : public Steinberg::Vst::IParamValueQueue {
 public:
  explicit param_value_queue(Steinberg::Vst::ParamID id) : id_(id) {}
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points_.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
  tresult PLUGIN_API addPoint(int32 sampleOffset, Steinberg::Vst::ParamValue value, int32& index) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

 private:
  Steinberg::Vst::ParamID id_;
  std::vector<std::pair<int32, double>> points_;
};

class parameter_changes final : public Steinberg::Vst::IParameterChanges {
 public:
  ~parameter_changes();
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                int32& index) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

  // One point for id at offset (a queue per id, points in offset order as the host must).
  void Add(Steinberg::Vst::ParamID id, double value, int32 offset = 0);
  void Clear();
  // The last point of each queue, in queue order.
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> LastValues() const;

  // Called with the index of every queue the plug-in reads, before it gets the queue: lets a
  // test run the host's other thread at a chosen point of a block.
  std::function<void(int32 index)> on_read;

 private:
  std::vector<param_value_queue*> queues_;
};

class event_list final : public Steinberg::Vst::IEventList {
 public:
  int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
  tresult PLUGIN_API getEvent(int32 index, Steinberg::Vst::Event& e) override;
  tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  VST3_HOST_REFCOUNT

  void NoteOn(int pitch, float velocity, int32 offset, int16_t channel = 0);
  void NoteOff(int pitch, int32 offset, int16_t channel = 0);

  std::vector<Steinberg::Vst::Event> events;
};

// Output buffers of one stereo (or n-channel) bus in the chosen sample size, and the
// ProcessData that points at them. Frames are kept across calls so blocks append.
class process_buffers {
 public:
  process_buffers(int32 sample_size, int channels, double sample_rate);

  // Runs one process call of `frames`; events and changes may be null. The plug-in's output
  // parameter changes go to output_changes (null: the host takes none). The rendered samples
  // are appended to the per-channel history.
  tresult Process(Steinberg::Vst::IAudioProcessor* processor, int32 frames, event_list* events = nullptr,
                  parameter_changes* changes = nullptr, parameter_changes* output_changes = nullptr);

  const std::vector<double>& Channel(int c) const { return history_[static_cast<size_t>(c)]; }
  size_t Frames() const { return history_.empty() ? 0 : history_[0].size(); }

 private:
  int32 sample_size_;
  double sample_rate_;
  std::vector<std::vector<float>> f32_;
  std::vector<std::vector<double>> f64_;
  std::vector<float*> p32_;
  std::vector<double*> p64_;
  std::vector<std::vector<double>> history_;
  Steinberg::Vst::ProcessContext context_{};
};

// IPlugFrame with the Linux run loop. Registered handlers and timers are recorded; the test
// drives them by hand.
class plug_frame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
 public:
  ~plug_frame();
  tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                          Steinberg::Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                   Steinberg::Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return refs.add(); }
  uint32 PLUGIN_API release() override {
    const uint32 left = refs.drop();
    if (left == 0) delete this;
    return left;
  }
  ref_count refs;

  // Calls every registered timer once; returns how many were called.
  int FireTimers();
  // Calls every handler whose descriptor is readable now; returns how many were called.
  int PollHandlers();

  struct handler_entry {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct timer_entry {
    Steinberg::Linux::ITimerHandler* handler;
    uint64_t interval_ms;
  };
  std::vector<handler_entry> handlers;
  std::vector<timer_entry> timers;
  int handler_registrations = 0;
  int timer_registrations = 0;
  // Whether the run loop holds a reference on a handler while it calls it. Without one, as some
  // hosts' loops, a handler released inside its own call lives only as long as it holds itself;
  // a handler unregistered by an earlier call in the same pass is not called.
  bool holds_handlers = true;
  std::vector<Steinberg::ViewRect> resize_requests;
};

// One instance of the plug-in's class: the component and the interfaces it answers.
struct instance {
  IPtr<Steinberg::Vst::IComponent> component;
  IPtr<Steinberg::Vst::IAudioProcessor> processor;
  IPtr<Steinberg::Vst::IEditController> controller;
  IPtr<Steinberg::Vst::IUnitInfo> units;
  IPtr<Steinberg::Vst::IMidiMapping> midi_mapping;

  // createInstance(cid, IComponent) and the queries; false when the component is missing.
  bool Create(Steinberg::IPluginFactory* factory, const TUID cid);
  // Activates every bus that asks to be active by default, as a host does after creation.
  void ActivateDefaultBuses();
  // Deactivates when active, terminates when initialised, and drops every reference.
  void Close();
  ~instance() { Close(); }

  bool initialized = false;
  bool active = false;
  bool processing = false;
};

template <class I>
IPtr<I> query(FUnknown* from) {
  I* out = nullptr;
  if (!from || from->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != Steinberg::kResultOk) return nullptr;
  return IPtr<I>(out, false);
}

}  // namespace vst3_host
