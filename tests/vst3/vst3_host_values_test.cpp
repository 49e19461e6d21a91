// What a host shows, saves and plays agrees: a host's edit through the controller is kept at
// once, even when the host saves with no block in between; a value the plug-in refuses goes back
// to the host; the performance controllers a host sends are played in any block; and a host that
// follows only edits and restarts (as JUCE's does with no editor open), processing on its own
// audio thread, learns every value the plug-in changes itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst3_fixture.h"

using namespace vst3_test;

namespace {

constexpr ParamID kVolume = 1;
constexpr ParamID kMinHarmonicMix = 14;
constexpr ParamID kMaxHarmonicMix = 15;
constexpr ParamID kGain = 21;
constexpr ParamID kVelocityMap3 = 25;
constexpr ParamID kVelocityPreset = 33;
constexpr ParamID kFirstCC = 81, kLastCC = 156;
constexpr ParamID kProductParams = 275;
constexpr int kLastProgram = 13;  // programs are selected as i / 13

using values = std::vector<std::pair<ParamID, double>>;

// The host's audio thread: runs what it is given, one job at a time, on one thread of its own.
class audio_thread {
 public:
  audio_thread() : thread([this] { Run(); }) {}
  ~audio_thread() {
    {
      std::lock_guard<std::mutex> g(m);
      stop = true;
    }
    cv.notify_all();
    thread.join();
  }
  void Call(std::function<void()> job) {
    std::unique_lock<std::mutex> g(m);
    pending = std::move(job);
    cv.notify_all();
    cv.wait(g, [&] { return !pending; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      cv.wait(g, [&] { return stop || pending; });
      if (stop) return;
      g.unlock();
      pending();
      g.lock();
      pending = nullptr;
      cv.notify_all();
    }
  }
  std::mutex m;
  std::condition_variable cv;
  std::function<void()> pending;
  bool stop = false;
  std::thread thread;
};

// The last value of each queue the plug-in reported.
std::map<ParamID, double> last_values(parameter_changes& changes) {
  std::map<ParamID, double> out;
  for (auto [id, v] : changes.LastValues()) out[id] = v;
  return out;
}

class Vst3HostValues : public Vst3Plugin {
 protected:
  // One block on the host's audio thread, under its process lock; what the plug-in reported.
  std::map<ParamID, double> Block(instance& p, process_buffers& out, values sent) {
    IPtr<parameter_changes> in(new parameter_changes, false), reported(new parameter_changes, false);
    for (auto [id, v] : sent) in->Add(id, v);
    audio.Call([&] {
      std::lock_guard<host_process_lock> g(host_lock);
      EXPECT_EQ(out.Process(p.processor, 256, nullptr, in, reported), kResultOk);
    });
    return last_values(*reported);
  }

  tresult LockedSetState(instance& p, const std::vector<char>& bytes) {
    std::lock_guard<host_process_lock> g(host_lock);
    return p.controller->setState(IPtr<memory_stream>(new memory_stream(bytes), false));
  }

  std::vector<char> LockedState(instance& p) {
    std::lock_guard<host_process_lock> g(host_lock);
    return state_of(p.controller);
  }

  // Velocity presets selected in blocks: each reports the Gain it sets, and the host's timer
  // hands back what the block reported.
  void SelectVelocityPresets(instance& p, process_buffers& out, const std::vector<std::pair<int, double>>& presets) {
    for (auto [velocity_preset, gain] : presets) {
      const std::map<ParamID, double> reported = Block(p, out, {{kVelocityPreset, velocity_preset / 7.0}});
      ASSERT_EQ(reported.count(kGain), 1u);
      ASSERT_NEAR(reported.at(kGain), gain, 1e-12);
      for (auto [id, v] : reported) p.controller->setParamNormalized(id, v);
    }
  }

  // The host stops its engine: no more blocks, and the component inactive.
  void StopEngine(instance& p) {
    std::lock_guard<host_process_lock> g(host_lock);
    p.processor->setProcessing(false);
    ASSERT_EQ(p.component->setActive(false), kResultOk);
    p.processing = p.active = false;
  }

  // The user sets a value in the host with no block, and the host saves: the controller answers
  // it, and a fresh instance given the save holds it.
  void ExpectEditSaved(instance& p, ParamID id, double value) {
    EXPECT_EQ(p.controller->setParamNormalized(id, value), kResultOk);
    EXPECT_NEAR(p.controller->getParamNormalized(id), value, 1e-12);
    const std::vector<char> saved = LockedState(p);
    instance fresh;
    ASSERT_TRUE(Open(fresh));
    ASSERT_EQ(LockedSetState(fresh, saved), kResultOk);
    EXPECT_NEAR(fresh.controller->getParamNormalized(id), value, 1e-9);
  }

  host_process_lock host_lock;
  audio_thread audio;
};

// The host's edits through the controller while no block runs (a stopped engine, a bypassed
// plug-in), then a save: a fresh instance given that state has the host's values. Before and
// after blocks have reported values of their own, and when the host sets a parameter back to a
// value the plug-in reported earlier than its newest one (as a reset to a default does: programs
// report every value), a while after the newer report.
TEST_F(Vst3HostValues, AHostEditWithNoBlockAfterItIsInTheSavedState) {
  struct row {
    const char* name;
    ParamID id;
    double value;
  };
  const row rows[] = {
      {"Volume", kVolume, 0.2},
      {"Gain, which a velocity preset sets too", kGain, 0.8},
      {"Velocity Map 3, which a velocity preset sets too", kVelocityMap3, 0.37},
  };
  for (bool blocks_ran : {false, true}) {
    for (const row& r : rows) {
      SCOPED_TRACE(::testing::Message() << r.name << (blocks_ran ? ", after blocks" : ", before any block"));
      instance p;
      ASSERT_TRUE(Open(p));
      Start(p);
      if (blocks_ran) {
        process_buffers out(kSample32, 2, 48000);
        Block(p, out, {});
        Block(p, out, {});
      }
      ExpectEditSaved(p, r.id, r.value);
    }
  }

  // Velocity preset 1 reports Gain 60, velocity preset 4 then reports Gain 90; the host's timer
  // hands each back. A second later the user sets Gain 60 with the engine stopped (idle) or the
  // plug-in bypassed (active, but the host runs no block for it).
  enum stop_t { idle, bypassed };
  const char* const stop_names[] = {"idle", "bypassed"};
  constexpr double kFirstGain = 0.6, kNewerGain = 0.9;
  constexpr auto kUserPause = std::chrono::seconds(1);  // far longer than any echo takes
  instance stopped[2];
  for (stop_t stop : {idle, bypassed}) {
    SCOPED_TRACE(stop_names[stop]);
    instance& p = stopped[stop];
    ASSERT_TRUE(Open(p));
    Start(p);
    process_buffers out(kSample32, 2, 48000);
    ASSERT_NO_FATAL_FAILURE(SelectVelocityPresets(p, out, {{1, kFirstGain}, {4, kNewerGain}}));
    if (stop == idle) {
      ASSERT_NO_FATAL_FAILURE(StopEngine(p));
    }
  }
  std::this_thread::sleep_for(kUserPause);
  for (stop_t stop : {idle, bypassed}) {
    SCOPED_TRACE(::testing::Message() << "Gain set back to the older report, " << stop_names[stop]);
    ExpectEditSaved(stopped[stop], kGain, kFirstGain);
  }
}

// No report of the plug-in stays an echo for good: its value can move away from the newest
// report without a new one. Velocity preset 4 reports Gain 90 and the host hands it back; then
// the host restores a state it saved with Gain 50 (the engine stopped, or running a block whose
// input hands the restored values back), or, with the engine running, an automation point puts
// Gain back to an older report (60, from velocity preset 1) 100 ms after the newer one. A
// second later the user sets Gain 90 with no block: the controller and the saved state hold it.
TEST_F(Vst3HostValues, AHostEditEqualToTheNewestReportIsKeptOnceItCannotBeAnEcho) {
  enum row_t { restored_stopped, restored_then_block, older_report_input };
  const char* const row_names[] = {"a restored state, engine stopped",
                                   "a restored state, then a block handing the restored values back",
                                   "a Gain input equal to the older report, 100 ms after the newer one"};
  constexpr double kSavedGain = 0.5, kOlderGain = 0.6, kNewerGain = 0.9;
  constexpr auto kUserPause = std::chrono::seconds(1);  // far longer than any echo takes
  instance rows[3];
  for (row_t row : {restored_stopped, restored_then_block, older_report_input}) {
    SCOPED_TRACE(row_names[row]);
    instance& p = rows[row];
    ASSERT_TRUE(Open(p));
    Start(p);
    process_buffers out(kSample32, 2, 48000);
    ASSERT_EQ(p.controller->setParamNormalized(kGain, kSavedGain), kResultOk);
    const std::vector<char> saved = LockedState(p);
    std::vector<std::pair<int, double>> presets = {{4, kNewerGain}};
    if (row == older_report_input) presets.insert(presets.begin(), {1, kOlderGain});
    ASSERT_NO_FATAL_FAILURE(SelectVelocityPresets(p, out, presets));
    if (row == restored_stopped) {
      ASSERT_NO_FATAL_FAILURE(StopEngine(p));
    }
    if (row == restored_stopped || row == restored_then_block) {
      ASSERT_EQ(LockedSetState(p, saved), kResultOk);
      ASSERT_NEAR(p.controller->getParamNormalized(kGain), kSavedGain, 1e-12);
    }
    if (row == restored_then_block) {
      // The host re-reads every value after the restore's restart and sends them in a block.
      values restored;
      for (ParamID id = 0; id < kProductParams; ++id) restored.push_back({id, p.controller->getParamNormalized(id)});
      Block(p, out, restored);
    }
    if (row == older_report_input) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Block(p, out, {{kGain, kOlderGain}});
    }
    const double shown = row == older_report_input ? kOlderGain : kSavedGain;
    ASSERT_NEAR(p.controller->getParamNormalized(kGain), shown, 1e-12);
    ASSERT_NEAR(plain_in_state(LockedState(p), static_cast<int>(kGain)), shown * 100, 1e-9);
  }
  std::this_thread::sleep_for(kUserPause);
  for (row_t row : {restored_stopped, restored_then_block, older_report_input}) {
    SCOPED_TRACE(::testing::Message() << "Gain set to the newer report after " << row_names[row]);
    ExpectEditSaved(rows[row], kGain, kNewerGain);
  }
}

// Writes the plug-in refuses ("MIDI CC:" parameters, which only the MIDI CC page sets; the
// harmonic mix limits closer than 15 apart), in a block and through the controller: the plug-in
// keeps its value, and the host is told the kept one, as an output change of that block and,
// where the host calls from a thread that does not process, as an edit at the end of that call.
TEST_F(Vst3HostValues, ARefusedWriteGoesBackToTheHostWithTheKeptValue) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  Block(plug, out, {});
  struct row {
    std::string name;
    ParamID id;
    double refused;
  };
  std::vector<row> rows = {{"Min Harmonic Mix at 90", kMinHarmonicMix, 0.9}, {"Max Harmonic Mix at 10", kMaxHarmonicMix, 0.1}};
  for (ParamID id = kFirstCC; id <= kLastCC; ++id) {
    // Controller 21 (Gain's) is taken; any other number moves the parameter just as well.
    const double kept = plug.controller->getParamNormalized(id);
    rows.push_back({"MIDI CC parameter " + std::to_string(id), id, std::fabs(kept - 21 / 127.0) > 1e-6 ? 21 / 127.0 : 0.5});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const double kept = plug.controller->getParamNormalized(r.id);
    ASSERT_GT(std::fabs(kept - r.refused), 1e-6);

    const std::map<ParamID, double> reported = Block(plug, out, {{r.id, r.refused}});
    EXPECT_NEAR(plug.controller->getParamNormalized(r.id), kept, 1e-12);
    ASSERT_EQ(reported.count(r.id), 1u) << "the kept value was not reported";
    EXPECT_NEAR(reported.at(r.id), kept, 1e-12);

    handler->ClearLog();
    EXPECT_EQ(plug.controller->setParamNormalized(r.id, r.refused), kResultFalse);
    EXPECT_NEAR(plug.controller->getParamNormalized(r.id), kept, 1e-12);
    bool told = false;
    for (const edit_call& e : handler->edits) told |= e.kind == edit_call::perform && e.id == r.id && std::fabs(e.value - kept) < 1e-12;
    EXPECT_TRUE(told) << "the host was not told the kept value";
    const std::map<ParamID, double> next = Block(plug, out, {});
    ASSERT_EQ(next.count(r.id), 1u);
    EXPECT_NEAR(next.at(r.id), kept, 1e-12);
    EXPECT_TRUE(Block(plug, out, {}).empty()) << "reported again";
  }
}

// The sustain pedal, the pitch bend and the mod wheel the host sends in the block of a program
// change (before or after the program's own queue) or in the first block after a restored state
// are played: the plug-in's value afterwards is the host's.
TEST_F(Vst3HostValues, PerformanceControllersArePlayedInAProgramBlockAndAfterARestoredState) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  Block(plug, out, {});
  const std::vector<char> saved = LockedState(plug);
  const std::pair<const char*, ParamID> controllers[] = {
      {"sustain", kIdSustain}, {"pitch bend", kIdPitchBend}, {"mod wheel", kIdModWheel}};
  enum when_t { with_the_program_after, with_the_program_before, after_set_state };
  const char* const when_names[] = {"after the program's queue", "before the program's queue",
                                    "in the first block after setState"};
  int program = 0;
  for (when_t when : {with_the_program_after, with_the_program_before, after_set_state}) {
    for (auto [name, id] : controllers) {
      SCOPED_TRACE(::testing::Message() << name << " " << when_names[when]);
      // Back to rest first, so that each row's value is news.
      Block(plug, out, {{kIdSustain, 0.0}, {kIdPitchBend, 0.5}, {kIdModWheel, 0.0}});
      const double value = id == kIdPitchBend ? 0.8 : 1.0;
      program = (program + 5) % (kLastProgram + 1);
      const double selected = program / static_cast<double>(kLastProgram);
      if (when == with_the_program_after) {
        Block(plug, out, {{kIdPreset, selected}, {id, value}});
      } else if (when == with_the_program_before) {
        Block(plug, out, {{id, value}, {kIdPreset, selected}});
      } else {
        ASSERT_EQ(LockedSetState(plug, saved), kResultOk);
        Block(plug, out, {{id, value}});
      }
      EXPECT_NEAR(plug.controller->getParamNormalized(id), value, 1e-12);
    }
  }
}

// A host that has run blocks on many threads (a new audio thread at each device restart, a pool
// of one per core): 40 threads each run a block and end, then a 41st selects a program and a
// velocity preset, and a 42nd sends a value the plug-in refuses. A call from the host's
// user-interface thread, which has never processed, still brings each change to the host there.
TEST_F(Vst3HostValues, AHostThatHasProcessedOnManyThreadsStillLearnsWhatThePluginChanges) {
  handler->host_lock = &host_lock;
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  auto expect_the_hosts_thread = [&] {
    for (const callback_record& r : handler->Log()) {
      EXPECT_EQ(r.thread, std::this_thread::get_id());
      EXPECT_FALSE(r.under_host_lock);
    }
  };
  auto block_on_a_new_thread = [&](values sent) {
    std::map<ParamID, double> reported;
    std::thread([&] {
      IPtr<parameter_changes> in(new parameter_changes, false), back(new parameter_changes, false);
      for (auto [id, v] : sent) in->Add(id, v);
      std::lock_guard<host_process_lock> g(host_lock);
      EXPECT_EQ(out.Process(plug.processor, 256, nullptr, in, back), kResultOk);
      reported = last_values(*back);
    }).join();
    return reported;
  };
  for (int t = 0; t < 40; ++t) block_on_a_new_thread({});
  plug.controller->getParameterCount();  // takes what initialisation left for the host
  handler->ClearLog();

  const double gain_before = plug.controller->getParamNormalized(kGain);
  block_on_a_new_thread({{kIdPreset, 4 / static_cast<double>(kLastProgram)}, {kVelocityPreset, 4 / 7.0}});
  const double gain = plug.controller->getParamNormalized(kGain);
  ASSERT_GT(std::fabs(gain - gain_before), 1e-6) << "the velocity preset left Gain as it was";
  bool gain_told = false, restarted = false;
  for (const callback_record& r : handler->Log()) {
    gain_told |= r.kind == callback_record::perform && r.id == kGain && std::fabs(r.value - gain) < 1e-12;
    restarted |= r.kind == callback_record::restart && (r.flags & kParamValuesChanged);
  }
  EXPECT_TRUE(gain_told) << "the host was not told the velocity preset's Gain";
  EXPECT_TRUE(restarted) << "the host was not told the program changed the values";
  expect_the_hosts_thread();

  const double kept = plug.controller->getParamNormalized(kMinHarmonicMix);
  ASSERT_GT(std::fabs(kept - 0.9), 1e-6);
  handler->ClearLog();
  block_on_a_new_thread({{kMinHarmonicMix, 0.9}});
  EXPECT_NEAR(plug.controller->getParamNormalized(kMinHarmonicMix), kept, 1e-12);
  bool corrected = false;
  for (const callback_record& r : handler->Log())
    corrected |= r.kind == callback_record::perform && r.id == kMinHarmonicMix && std::fabs(r.value - kept) < 1e-12;
  EXPECT_TRUE(corrected) << "the host was not told the kept Min Harmonic Mix";
  expect_the_hosts_thread();
}

// ---- a host that follows edits and restarts only ----

// What JUCE's host does with no editor open: its copy of each value comes from performEdit and
// from re-reading every value after a restart that says the values changed; the output changes
// of a block only go back to the controller's setParamNormalized, from its user-interface timer.
// Every callback is recorded with its thread and whether the host's process lock was held.
class following_handler final : public IComponentHandler {
 public:
  explicit following_handler(host_process_lock& lock) : lock(lock) {}

  tresult PLUGIN_API beginEdit(ParamID) override { return Note(); }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override {
    {
      std::lock_guard<std::mutex> g(m);
      copy[id] = value;
    }
    Note();
    // As JUCE does: the value goes straight back to the controller when it differs.
    if (controller && controller->getParamNormalized(id) != static_cast<float>(value)) controller->setParamNormalized(id, value);
    return kResultOk;
  }
  tresult PLUGIN_API endEdit(ParamID) override { return Note(); }
  tresult PLUGIN_API restartComponent(int32 flags) override {
    std::lock_guard<std::mutex> g(m);
    restart_flags |= flags;  // acted on in the host's next turn, as JUCE does
    calls.push_back({std::this_thread::get_id(), lock.HeldByCurrentThread()});
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IComponentHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --refs;
    if (left == 0) delete this;
    return left;
  }

  // The host's user-interface turn: re-reads after a restart.
  void Turn() {
    int32 flags = 0;
    {
      std::lock_guard<std::mutex> g(m);
      flags = restart_flags;
      restart_flags = 0;
    }
    if (flags & kParamValuesChanged) ReadAll();
  }
  void ReadAll() {
    for (ParamID id = 0; id < kProductParams; ++id) {
      const double v = controller->getParamNormalized(id);
      std::lock_guard<std::mutex> g(m);
      copy[id] = v;
    }
  }
  // The host's own edit: it shows what it set.
  void Shows(ParamID id, double v) {
    std::lock_guard<std::mutex> g(m);
    copy[id] = v;
  }
  std::map<ParamID, double> Copy() {
    std::lock_guard<std::mutex> g(m);
    return copy;
  }
  struct call {
    std::thread::id thread;
    bool under_host_lock;
  };
  std::vector<call> Calls() {
    std::lock_guard<std::mutex> g(m);
    return calls;
  }

  IEditController* controller = nullptr;

 private:
  tresult Note() {
    std::lock_guard<std::mutex> g(m);
    calls.push_back({std::this_thread::get_id(), lock.HeldByCurrentThread()});
    return kResultOk;
  }
  host_process_lock& lock;
  std::atomic<uint32> refs{1};
  std::mutex m;
  std::map<ParamID, double> copy;
  int32 restart_flags = 0;
  std::vector<call> calls;
};

// The host processes on its own audio thread all along, as an engine that runs does, while
// its user-interface thread (the test's) edits, selects programs and restores a state, and turns:
// it hands the reported values back to setParamNormalized and re-reads after a restart. After a
// few turns its copy equals what the controller answers for every parameter, and every callback
// reached it on its user-interface thread outside its process lock.
TEST_F(Vst3HostValues, AHostWithoutAnEditorLearnsWhatThePluginChangesItself) {
  IPtr<following_handler> follower(new following_handler(host_lock), false);
  follower->controller = plug.controller;
  ASSERT_EQ(plug.controller->setComponentHandler(follower), kResultOk);
  Start(plug);
  follower->ReadAll();

  // What the host's audio thread sends in its next block, and what blocks reported for its timer.
  std::mutex queue_mutex;
  std::condition_variable blocks_cv;
  values to_send;
  std::map<ParamID, double> to_hand_back;
  long blocks = 0;
  std::atomic<bool> running{true};
  std::thread audio_thread([&] {
    process_buffers out(kSample32, 2, 48000);
    while (running) {
      IPtr<parameter_changes> in(new parameter_changes, false), reported(new parameter_changes, false);
      {
        std::lock_guard<std::mutex> g(queue_mutex);
        for (auto [id, v] : to_send) in->Add(id, v);
        to_send.clear();
      }
      {
        std::lock_guard<host_process_lock> g(host_lock);
        out.Process(plug.processor, 256, nullptr, in, reported);
      }
      {
        std::lock_guard<std::mutex> g(queue_mutex);
        for (auto [id, v] : reported->LastValues()) to_hand_back[id] = v;
        ++blocks;
        blocks_cv.notify_all();
      }
      // The engine's pace: a block every few milliseconds, not one after the other.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // The host's timer: waits for two more blocks, hands back what they reported, then acts on restarts.
  auto turn = [&] {
    std::map<ParamID, double> back;
    {
      std::unique_lock<std::mutex> g(queue_mutex);
      const long seen = blocks;
      blocks_cv.wait(g, [&] { return blocks >= seen + 2; });
      back.swap(to_hand_back);
    }
    for (auto [id, v] : back) plug.controller->setParamNormalized(id, v);
    follower->Turn();
  };
  // A host edit: the controller at once, the processor in the next block.
  auto edit = [&](ParamID id, double v) {
    follower->Shows(id, v);
    plug.controller->setParamNormalized(id, v);
    std::lock_guard<std::mutex> g(queue_mutex);
    to_send.push_back({id, v});
  };
  instance other;
  ASSERT_TRUE(Open(other));
  other.controller->setParamNormalized(kVolume, 0.3);
  other.controller->setParamNormalized(kVelocityPreset, 5 / 7.0);
  const std::vector<char> other_state = LockedState(other);

  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a Gain edit, which makes the velocity preset the custom one", [&] { edit(kGain, 0.374); }},
      {"a program change", [&] { edit(kIdPreset, 4 / static_cast<double>(kLastProgram)); }},
      {"a velocity preset, which sets Gain and the velocity map", [&] { edit(kVelocityPreset, 2 / 7.0); }},
      {"a restored state", [&] { ASSERT_EQ(LockedSetState(plug, other_state), kResultOk); }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    act();
    for (int t = 0; t < 4; ++t) turn();
    const std::map<ParamID, double> copy = follower->Copy();
    int differ = 0;
    for (ParamID id = 0; id < kProductParams; ++id) {
      const double answered = plug.controller->getParamNormalized(id);
      if (std::fabs(copy.at(id) - answered) > 1e-6) {
        ++differ;
        ADD_FAILURE() << "parameter " << id << ": the host shows " << copy.at(id) << ", the plug-in holds " << answered;
      }
    }
    EXPECT_EQ(differ, 0);
  }
  running = false;
  audio_thread.join();
  const std::vector<following_handler::call> calls = follower->Calls();
  EXPECT_FALSE(calls.empty());
  for (const auto& c : calls) {
    EXPECT_EQ(c.thread, std::this_thread::get_id()) << "a callback came from another thread than the host's own";
    EXPECT_FALSE(c.under_host_lock);
  }
}

}  // namespace
