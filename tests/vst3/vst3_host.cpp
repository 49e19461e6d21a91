/*
 * Loads a plug-in bundle's shared library and its factory, and stands in for every host-side
 * object the VST3 tests hand to a plug-in. `module` opens the library and fetches the factory;
 * `instance` makes one object from it and asks that object for each plug-in face.
 * `process_buffers` drives `process()` one block at a time. `plug_frame` is the run loop: it only
 * collects the editor's timers and descriptors, and a test turns it by calling `FireTimers` and
 * `PollHandlers`. `component_handler` logs each callback from the plug-in with its thread and lock
 * state, and runs the test's hooks; `host_process_lock` and `watchdog` model a host lock that can
 * be broken when progress stalls.
 */
#include "vst3_host.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace vst3_host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Compares a raw TUID with an FUID through the SDK's own iid comparison.
bool same_iid(const TUID a, const FUID& b) { return FUnknownPrivate::iidEqual(a, b); }

template <class Self, class I>
tresult answer(Self* self, const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (same_iid(iid, FUnknown::iid) || same_iid(iid, I::iid)) {
    self->addRef();
    *obj = static_cast<I*>(self);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// Stops at max units or at a zero unit. A high surrogate followed by a non-zero unit becomes one
// code point, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as the four
// bytes F0 9F 98 80.
std::string to_utf8(const char16* s, size_t max) {
  std::string out;
  for (size_t i = 0; s && i < max && s[i]; ++i) {
    uint32_t c = static_cast<uint16_t>(s[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < max && s[i + 1]) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(s[i + 1]) - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void to_utf16(const std::string& s, String128 out) {
  // ASCII is all the tests ever type.
  size_t n = std::min<size_t>(s.size(), 127);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16>(static_cast<unsigned char>(s[i]));
  out[n] = 0;
}

// ---- module ----

module::~module() { Unload(); }

// For "/x/varnix.vst3", or the same path with a trailing slash (whose filename is empty, so the
// parent's is taken), the stem is "varnix", giving
// "/x/varnix.vst3/Contents/x86_64-linux/varnix.so".
std::string module::LibraryPath(const std::string& bundle_dir) {
  std::filesystem::path dir(bundle_dir);
  std::string stem = dir.filename().string();
  if (stem.empty()) stem = dir.parent_path().filename().string();
  stem = std::filesystem::path(stem).stem().string();
  return (dir / "Contents" / "x86_64-linux" / (stem + ".so")).string();
}

void* module::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool module::Load(const std::string& bundle_dir, std::string* error) {
  const std::string path = LibraryPath(bundle_dir);
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
  // call.
  handle_ = dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
  if (!handle_) {
    if (error) *error = std::string("dlopen: ") + dlerror();
    return false;
  }
  using entry_fn = bool (*)(void*);
  auto entry = reinterpret_cast<entry_fn>(Symbol("ModuleEntry"));
  if (!entry || !entry(handle_)) {
    if (error) *error = entry ? "ModuleEntry returned false" : "no ModuleEntry";
    return false;
  }
  // Set as soon as ModuleEntry succeeds, so `Unload` still calls ModuleExit when the factory steps
  // below fail. On those failures the handle stays open until `Unload` closes it.
  entered_ = true;
  using factory_fn = IPluginFactory* (*)();
  auto get = reinterpret_cast<factory_fn>(Symbol("GetPluginFactory"));
  if (!get) {
    if (error) *error = "no GetPluginFactory";
    return false;
  }
  // GetPluginFactory hands over a reference.
  factory_ = IPtr<IPluginFactory>(get(), false);
  if (!factory_) {
    if (error) *error = "GetPluginFactory returned null";
    return false;
  }
  return true;
}

// Fetches the factory again from the library that is already open. Answers false when there is no
// handle, no GetPluginFactory, or a null factory.
bool module::AcquireFactory() {
  using factory_fn = IPluginFactory* (*)();
  auto get = reinterpret_cast<factory_fn>(Symbol("GetPluginFactory"));
  factory_ = get ? IPtr<IPluginFactory>(get(), false) : nullptr;
  return factory_ != nullptr;
}

// Drops the factory before ModuleExit and dlclose, so no reference into the library outlives it.
// If both steps fail, error holds the dlclose message. A second call finds nothing to do and
// returns true.
bool module::Unload(std::string* error) {
  bool ok = true;
  factory_ = nullptr;
  if (entered_) {
    entered_ = false;
    using exit_fn = bool (*)();
    auto exit = reinterpret_cast<exit_fn>(Symbol("ModuleExit"));
    if (!exit || !exit()) {
      ok = false;
      if (error) *error = exit ? "ModuleExit returned false" : "no ModuleExit";
    }
  }
  if (handle_) {
    if (dlclose(handle_) != 0) {
      ok = false;
      if (error) *error = std::string("dlclose: ") + dlerror();
    }
    handle_ = nullptr;
  }
  return ok;
}

// ---- host application ----

tresult host_application::getName(String128 name) {
  if (!name) return kInvalidArgument;
  // The terminator goes in only when the name is shorter than 128 units.
  const size_t n = std::min<size_t>(this->name.size(), 128);
  std::copy_n(this->name.begin(), n, name);
  if (n < 128) name[n] = 0;
  return kResultOk;
}

// The host makes no objects for the plug-in.
tresult host_application::createInstance(TUID, TUID, void** obj) {
  if (obj) *obj = nullptr;
  return kNotImplemented;
}

tresult host_application::queryInterface(const TUID iid, void** obj) {
  return answer<host_application, IHostApplication>(this, iid, obj);
}

// ---- host process lock ----

void host_process_lock::lock() {
  // A counting lock that a `Break` opens for good. Unbroken, a caller waits until the lock is
  // free, then holds it at depth 1. Broken, the owner passes again and depth rises, while any
  // other thread returns at once without holding it.
  std::unique_lock<std::mutex> g(m);
  cv.wait(g, [&] { return !held || broken; });
  if (!held) {
    held = true;
    depth = 1;
    owner = std::this_thread::get_id();
  } else if (HeldByCurrentThread()) {
    ++depth;  // broken: the owner passes again
  }
}

void host_process_lock::unlock() {
  std::lock_guard<std::mutex> g(m);
  // Callers that passed a broken lock without holding it end here, with no effect on the owner's
  // depth.
  if (!held || !HeldByCurrentThread()) return;  // a caller a broken lock let through
  if (--depth > 0) return;
  held = false;
  owner = std::thread::id();
  cv.notify_all();
}

void host_process_lock::Break() {
  std::lock_guard<std::mutex> g(m);
  // Nothing in this code clears `broken`, so every later `lock` passes too.
  broken = true;
  cv.notify_all();
}

// Each round waits up to `patience` for `steps` to change. If a whole period passes with no
// `Progress`, it marks `fired`, breaks the lock and ends the thread. With 5 s of patience, a
// `Progress` at 3 s starts a fresh 5 s wait.
watchdog::watchdog(host_process_lock& l, std::chrono::seconds p) : lock(l), patience(p) {
  thread = std::thread([this] {
    std::unique_lock<std::mutex> g(m);
    while (!stop) {
      const long seen = steps;
      if (!cv.wait_for(g, patience, [&] { return stop || steps != seen; })) {
        fired = true;
        lock.Break();
        return;
      }
    }
  });
}

watchdog::~watchdog() {
  {
    // `stop` is set under the mutex so the waiting predicate sees it, and the thread returns
    // before `join`.
    std::lock_guard<std::mutex> g(m);
    stop = true;
  }
  cv.notify_all();
  thread.join();
}

void watchdog::Progress() {
  std::lock_guard<std::mutex> g(m);
  ++steps;
  cv.notify_all();
}

// ---- component handler ----

void component_handler::Record(callback_record r) {
  r.thread = std::this_thread::get_id();
  r.under_host_lock = host_lock && host_lock->HeldByCurrentThread();
  // A probe that answers false means the plug-in's lock is taken. With no probe set, the record
  // says not locked.
  r.plugin_locked = plugin_lock_probe && !plugin_lock_probe();
  std::lock_guard<std::mutex> g(log_mutex);
  log.push_back(r);
  // Restarts keep only their flags. The other kinds map onto `edit_call` by casting the kind, so
  // the two enums must stay in the same order.
  if (r.kind == callback_record::restart)
    restarts.push_back(r.flags);
  else
    edits.push_back({static_cast<edit_call::kind_t>(r.kind), r.id, r.value});
}

std::vector<callback_record> component_handler::Log() const {
  std::lock_guard<std::mutex> g(log_mutex);
  return log;
}

void component_handler::ClearLog() {
  std::lock_guard<std::mutex> g(log_mutex);
  log.clear();
  edits.clear();
  restarts.clear();
}

void component_handler::TakeLock(bool restart) {
  // A strict host applies a restart under its process lock. Taken by this very thread already,
  // a real host would hang here: a strict handler waits, as such a host does; otherwise the
  // record says so and the test goes on.
  if (!host_lock || !(strict || (restart && !host_lock->HeldByCurrentThread()))) return;
  // Locking then unlocking at once only waits until the lock is free. If this thread already holds
  // it, `lock()` returns only after a watchdog breaks it, then raises the depth, and `unlock`
  // lowers it again.
  host_lock->lock();
  host_lock->unlock();
}

// Each edit callback logs, then takes the lock, then runs `on_edit`. So a hook such as one closing
// a view inside `performEdit` runs after any lock wait and still inside the plug-in's call.
tresult component_handler::beginEdit(ParamID id) {
  Record({callback_record::begin, id, 0, 0, {}, false, false});
  TakeLock(false);
  if (on_edit) on_edit(callback_record::begin, id, 0);
  return kResultOk;
}
tresult component_handler::performEdit(ParamID id, ParamValue value) {
  Record({callback_record::perform, id, value, 0, {}, false, false});
  TakeLock(false);
  if (on_edit) on_edit(callback_record::perform, id, value);
  return kResultOk;
}
tresult component_handler::endEdit(ParamID id) {
  Record({callback_record::end, id, 0, 0, {}, false, false});
  TakeLock(false);
  if (on_edit) on_edit(callback_record::end, id, 0);
  return kResultOk;
}
tresult component_handler::restartComponent(int32 flags) {
  Record({callback_record::restart, 0, 0, flags, {}, false, false});
  TakeLock(true);
  return kResultOk;
}
IContextMenu* component_handler::createContextMenu(IPlugView* view, const ParamID* param) {
  // The request is logged even when menus are refused. The index ties a later `popup` to this
  // record.
  context_menu_record r;
  r.view = view;
  r.has_param = param != nullptr;
  r.param = param ? *param : 0;
  r.thread = std::this_thread::get_id();
  r.under_host_lock = host_lock && host_lock->HeldByCurrentThread();
  size_t index = 0;
  {
    std::lock_guard<std::mutex> g(log_mutex);
    menus.push_back(r);
    index = menus.size() - 1;
  }
  return menus_refused ? nullptr : new context_menu(this, index);
}

std::vector<context_menu_record> component_handler::Menus() const {
  std::lock_guard<std::mutex> g(log_mutex);
  return menus;
}

void component_handler::MenuPoppedUp(size_t record, UCoord x, UCoord y) {
  std::lock_guard<std::mutex> g(log_mutex);
  // An index outside the log is ignored.
  if (record >= menus.size()) return;
  menus[record].popped_up = true;
  menus[record].x = x;
  menus[record].y = y;
}

tresult component_handler::queryInterface(const TUID iid, void** obj) {
  // IComponentHandler3 is offered only while `context_menus` is set; otherwise the plug-in sees a
  // handler with just the base faces.
  if (obj && context_menus && same_iid(iid, IComponentHandler3::iid)) {
    addRef();
    *obj = static_cast<IComponentHandler3*>(this);
    return kResultOk;
  }
  return answer<component_handler, IComponentHandler>(this, iid, obj);
}

// ---- context menu ----

tresult context_menu::popup(UCoord x, UCoord y) {
  // Logs where it popped up, then runs `on_popup`, where a test may spin a nested loop as a host's
  // menu does. It answers whatever the test set in `popup_answer`.
  owner->MenuPoppedUp(record, x, y);
  if (owner->on_popup) owner->on_popup();
  return owner->popup_answer;
}

tresult context_menu::queryInterface(const TUID iid, void** obj) {
  return answer<context_menu, IContextMenu>(this, iid, obj);
}

// ---- memory stream ----

tresult memory_stream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  // Reading at or past the end gives 0 bytes and still answers kResultOk. With 10 bytes at
  // position 8, asking for 4 yields 2.
  const size_t left = position < data.size() ? data.size() - position : 0;
  const size_t n = std::min(left, static_cast<size_t>(numBytes));
  if (n) std::memcpy(buffer, data.data() + position, n);
  position += n;
  if (numBytesRead) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult memory_stream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  // `write_limit` caps the stream's size. With a limit of 10 at position 8, a 4-byte write stores
  // 2 and answers kResultFalse. A write after seeking past the end grows `data`, and the gap is
  // zero-filled by `resize`.
  const size_t room = position < write_limit ? write_limit - position : 0;
  const size_t n = std::min(room, static_cast<size_t>(numBytes));
  if (position + n > data.size()) data.resize(position + n);
  if (n) std::memcpy(data.data() + position, buffer, n);
  position += n;
  if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
  return n == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult memory_stream::seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = static_cast<int64>(position); break;
    case kIBSeekEnd: base = static_cast<int64>(data.size()); break;
    default: return kInvalidArgument;
  }
  // A seek past the end is allowed. A target before 0 is refused and leaves the position as it
  // was.
  if (base + pos < 0) return kResultFalse;
  position = static_cast<size_t>(base + pos);
  if (result) *result = static_cast<int64>(position);
  return kResultOk;
}

tresult memory_stream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = static_cast<int64>(position);
  return kResultOk;
}

tresult memory_stream::queryInterface(const TUID iid, void** obj) {
  return answer<memory_stream, IBStream>(this, iid, obj);
}

// ---- parameter changes ----

tresult param_value_queue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  sampleOffset = points_[static_cast<size_t>(index)].first;
  value = points_[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult param_value_queue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  // Points stay sorted by offset, and a second point at the same offset replaces the value. With
  // points at 0 and 100, adding one at 50 inserts it at index 1.
  auto at = std::find_if(points_.begin(), points_.end(), [&](const auto& p) { return p.first >= sampleOffset; });
  if (at != points_.end() && at->first == sampleOffset) {
    at->second = value;
  } else {
    at = points_.insert(at, {sampleOffset, value});
  }
  index = static_cast<int32>(at - points_.begin());
  return kResultOk;
}

tresult param_value_queue::queryInterface(const TUID iid, void** obj) {
  return answer<param_value_queue, IParamValueQueue>(this, iid, obj);
}

parameter_changes::~parameter_changes() { Clear(); }

IParamValueQueue* parameter_changes::getParameterData(int32 index) {
  // The hook runs before the range check, so a test sees every index the plug-in asks for,
  // including bad ones.
  if (on_read) on_read(index);
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return queues_[static_cast<size_t>(index)];
}

IParamValueQueue* parameter_changes::addParameterData(const ParamID& id, int32& index) {
  // One queue per parameter id: a repeated id gets its existing queue back. The queues belong to
  // this object until `Clear` releases them.
  for (size_t i = 0; i < queues_.size(); ++i)
    if (queues_[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return queues_[i];
    }
  queues_.push_back(new param_value_queue(id));
  index = static_cast<int32>(queues_.size() - 1);
  return queues_.back();
}

tresult parameter_changes::queryInterface(const TUID iid, void** obj) {
  return answer<parameter_changes, IParameterChanges>(this, iid, obj);
}

void parameter_changes::Add(ParamID id, double value, int32 offset) {
  int32 index = 0;
  IParamValueQueue* q = addParameterData(id, index);
  // `index` is reused as the out-parameter for the point's slot.
  q->addPoint(offset, value, index);
}

void parameter_changes::Clear() {
  for (auto* q : queues_) q->release();
  queues_.clear();
}

std::vector<std::pair<ParamID, double>> parameter_changes::LastValues() const {
  std::vector<std::pair<ParamID, double>> values;
  for (auto* q : queues_) {
    int32 offset = 0;
    ParamValue v = 0;
    // An empty queue asks for point -1, which fails, so that parameter is left out.
    if (q->getPoint(q->getPointCount() - 1, offset, v) == kResultOk) values.emplace_back(q->getParameterId(), v);
  }
  return values;
}

// ---- events ----

tresult event_list::getEvent(int32 index, Event& e) {
  if (index < 0 || index >= getEventCount()) return kInvalidArgument;
  e = events[static_cast<size_t>(index)];
  return kResultOk;
}

tresult event_list::addEvent(Event& e) {
  events.push_back(e);
  return kResultOk;
}

tresult event_list::queryInterface(const TUID iid, void** obj) {
  return answer<event_list, IEventList>(this, iid, obj);
}

void event_list::NoteOn(int pitch, float velocity, int32 offset, int16_t channel) {
  Event e{};
  e.busIndex = 0;
  e.sampleOffset = offset;
  e.type = Event::kNoteOnEvent;
  e.noteOn.channel = channel;
  e.noteOn.pitch = static_cast<int16>(pitch);
  e.noteOn.velocity = velocity;
  // -1 leaves the note without an id.
  e.noteOn.noteId = -1;
  events.push_back(e);
}

void event_list::NoteOff(int pitch, int32 offset, int16_t channel) {
  Event e{};
  e.busIndex = 0;
  e.sampleOffset = offset;
  e.type = Event::kNoteOffEvent;
  e.noteOff.channel = channel;
  e.noteOff.pitch = static_cast<int16>(pitch);
  e.noteOff.noteId = -1;
  events.push_back(e);
}

// ---- process buffers ----

process_buffers::process_buffers(int32 sample_size, int channels, double sample_rate)
    : sample_size_(sample_size), sample_rate_(sample_rate), history_(static_cast<size_t>(channels)) {
  // Both sample sizes get a buffer and a pointer per channel; only the one matching `sample_size_`
  // is filled and passed.
  f32_.resize(static_cast<size_t>(channels));
  f64_.resize(static_cast<size_t>(channels));
  p32_.resize(static_cast<size_t>(channels));
  p64_.resize(static_cast<size_t>(channels));
  context_.sampleRate = sample_rate;
  context_.tempo = 120;
  context_.timeSigNumerator = 4;
  context_.timeSigDenominator = 4;
  // A steady 120 bpm in 4/4, with flags marking tempo and time signature valid. The sample
  // position moves on after each block.
  context_.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
}

tresult process_buffers::Process(IAudioProcessor* processor, int32 frames, event_list* events,
                                 parameter_changes* changes, parameter_changes* output_changes) {
  const size_t n = static_cast<size_t>(frames);
  AudioBusBuffers out;
  out.numChannels = static_cast<int32>(history_.size());
  out.silenceFlags = 0;
  // Garbage in the buffers shows up should the plug-in leave any frame unwritten.
  for (size_t c = 0; c < history_.size(); ++c) {
    if (sample_size_ == kSample64) {
      f64_[c].assign(n, 1234.5);
      p64_[c] = f64_[c].data();
    } else {
      f32_[c].assign(n, 1234.5f);
      p32_[c] = f32_[c].data();
    }
  }
  if (sample_size_ == kSample64)
    out.channelBuffers64 = p64_.data();
  else
    out.channelBuffers32 = p32_.data();

  ProcessData data;
  data.processMode = kRealtime;
  data.symbolicSampleSize = sample_size_;
  data.numSamples = frames;
  data.numInputs = 0;
  data.inputs = nullptr;
  data.numOutputs = 1;
  data.outputs = &out;
  data.inputParameterChanges = changes;
  data.outputParameterChanges = output_changes;
  data.inputEvents = events;
  data.processContext = &context_;
  const tresult r = processor->process(data);
  // The position moves on by the block whatever `process` answers.
  context_.projectTimeSamples += frames;

  // `history_` keeps every frame of every block as a double. Readers of a channel see all blocks
  // from the first, which is why the fixture's `RenderNote` skips the quiet first 512 frames.
  for (size_t c = 0; c < history_.size(); ++c)
    for (size_t i = 0; i < n; ++i)
      history_[c].push_back(sample_size_ == kSample64 ? f64_[c][i] : static_cast<double>(f32_[c][i]));
  return r;
}

// ---- plug frame ----

plug_frame::~plug_frame() = default;

tresult plug_frame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  resize_requests.push_back(*newSize);
  // Each request is logged and granted at once by calling back `onSize` with the same rect.
  if (view) view->onSize(newSize);
  return kResultOk;
}

tresult plug_frame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (!handler) return kInvalidArgument;
  // The frame holds a reference until `unregisterEventHandler`. Registering the same handler twice
  // adds two entries, and unregistering removes and releases both.
  handler->addRef();
  handlers.push_back({handler, fd});
  ++handler_registrations;
  return kResultOk;
}

tresult plug_frame::unregisterEventHandler(Linux::IEventHandler* handler) {
  bool found = false;
  for (auto it = handlers.begin(); it != handlers.end();) {
    if (it->handler == handler) {
      it->handler->release();
      it = handlers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  // A handler that was never registered gets kInvalidArgument.
  return found ? kResultOk : kInvalidArgument;
}

tresult plug_frame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
  if (!handler) return kInvalidArgument;
  handler->addRef();
  timers.push_back({handler, milliseconds});
  ++timer_registrations;
  return kResultOk;
}

tresult plug_frame::unregisterTimer(Linux::ITimerHandler* handler) {
  bool found = false;
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->handler == handler) {
      it->handler->release();
      it = timers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kResultOk : kInvalidArgument;
}

tresult plug_frame::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (same_iid(iid, FUnknown::iid) || same_iid(iid, IPlugFrame::iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  // The run loop is reached through the frame, as the editor asks its frame for IRunLoop.
  if (same_iid(iid, Linux::IRunLoop::iid)) {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

int plug_frame::FireTimers() {
  // A timer may unregister itself (or others) while it runs: call a snapshot.
  std::vector<Linux::ITimerHandler*> now;
  for (auto& t : timers) {
    // With `holds_handlers`, each snapshot entry keeps its own reference, so a timer released
    // during an earlier callback is still called. Without it, a timer no longer registered is
    // skipped.
    if (holds_handlers) t.handler->addRef();
    now.push_back(t.handler);
  }
  // Every registered timer fires once per call, whatever its interval, and the count of calls is
  // returned.
  int called = 0;
  for (auto* h : now) {
    auto registered = [h](const timer_entry& t) { return t.handler == h; };
    if (!holds_handlers && std::none_of(timers.begin(), timers.end(), registered)) continue;
    h->onTimer();
    if (holds_handlers) h->release();
    ++called;
  }
  return called;
}

int plug_frame::PollHandlers() {
  std::vector<handler_entry> ready;
  for (auto& h : handlers) {
    pollfd p{h.fd, POLLIN, 0};
    // A zero-timeout poll per descriptor: only those readable right now are called, each once.
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      if (holds_handlers) h.handler->addRef();
      ready.push_back(h);
    }
  }
  int called = 0;
  for (auto& h : ready) {
    // Matched on both handler and descriptor, the same snapshot rule as for timers.
    auto registered = [&h](const handler_entry& e) { return e.handler == h.handler && e.fd == h.fd; };
    if (!holds_handlers && std::none_of(handlers.begin(), handlers.end(), registered)) continue;
    h.handler->onFDIsSet(h.fd);
    if (holds_handlers) h.handler->release();
    ++called;
  }
  return called;
}

// ---- instance ----

bool instance::Create(IPluginFactory* factory, const TUID cid) {
  if (!factory) return false;
  void* obj = nullptr;
  // One object carries every face. The component is created first, and the others are asked of
  // that same object.
  if (factory->createInstance(reinterpret_cast<FIDString>(cid), reinterpret_cast<FIDString>(IComponent::iid.toTUID()),
                              &obj) != kResultOk ||
      !obj)
    return false;
  component = IPtr<IComponent>(static_cast<IComponent*>(obj), false);
  processor = query<IAudioProcessor>(component);
  controller = query<IEditController>(component);
  units = query<IUnitInfo>(component);
  midi_mapping = query<IMidiMapping>(component);
  return true;
}

void instance::ActivateDefaultBuses() {
  for (MediaType type : {kAudio, kEvent})
    for (BusDirection dir : {kInput, kOutput})
      for (int32 i = 0; i < component->getBusCount(type, dir); ++i) {
        BusInfo info{};
        // Only buses flagged as active by default are switched on.
        if (component->getBusInfo(type, dir, i, info) == kResultOk && (info.flags & BusInfo::kDefaultActive))
          component->activateBus(type, dir, i, true);
      }
}

void instance::Close() {
  // Undoes the start-up in reverse order: stop processing, deactivate, terminate. The flags make a
  // second `Close` do nothing, and the component reference is dropped last.
  if (processing && processor) processor->setProcessing(false);
  processing = false;
  if (active && component) component->setActive(false);
  active = false;
  if (initialized && component) component->terminate();
  initialized = false;
  midi_mapping = nullptr;
  units = nullptr;
  controller = nullptr;
  processor = nullptr;
  component = nullptr;
}

}  // namespace vst3_host
