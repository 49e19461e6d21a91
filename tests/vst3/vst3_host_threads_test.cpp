// The plug-in as a strict host sees it: programs selected as i / (N - 1), the values the host
// reads back, and where every call back into the host comes from. The host drives the
// plug-in from its user-interface thread (the test's thread) and an audio thread at once,
// holds a non-re-entrant process lock around setActive, setupProcessing, process, getState and
// setState, and records the thread and the locks of every callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_fixture.h"

#if VARNIX_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace vst3_test;

namespace {

constexpr ParamID kGain = 21;
constexpr ParamID kUIPreset = 32;
constexpr ParamID kVelocityPreset = 33;
constexpr int kPrograms = 14;

// The tag the editor's bitmaps carry in the low nibbles of a frame's centre pixel (0x800 | k for
// frame k), read from the view's window at x, y; -1 when the window cannot be read.
int shown_tag(const editor_host& editor, int x, int y) {
#if VARNIX_TEST_X11
  auto* display = static_cast<Display*>(editor.Connection());
  if (!display || !editor.ViewWindow()) return -1;
  XImage* shot = XGetImage(display, editor.ViewWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!shot) return -1;
  const unsigned long p = XGetPixel(shot, 0, 0);
  XDestroyImage(shot);
  return static_cast<int>(((p >> 16) & 15) << 8 | ((p >> 8) & 15) << 4 | (p & 15));
#else
  (void)editor, (void)x, (void)y;
  return -1;
#endif
}

bool has_flag(const std::vector<int32>& restarts, int32 flag) {
  for (int32 f : restarts)
    if (f & flag) return true;
  return false;
}

class Vst3HostContract : public Vst3Plugin {
 protected:
  void TearDown() override {
    handler->plugin_lock_probe = nullptr;
    if (prober.joinable()) {
      {
        std::lock_guard<std::mutex> g(probe_mutex);
        probe_stop = true;
      }
      probe_cv.notify_all();
      prober.join();
    }
  }

  // A block of `frames` with these parameter changes, under the host's process lock.
  void Block(process_buffers& out, std::vector<std::pair<ParamID, double>> changes, event_list* events = nullptr,
             int32 frames = 256, parameter_changes* output_changes = nullptr) {
    IPtr<parameter_changes> c(new parameter_changes, false);
    for (auto [id, v] : changes) c->Add(id, v);
    std::lock_guard<host_process_lock> g(host_lock);
    EXPECT_EQ(out.Process(plug.processor, frames, events, c, output_changes), kResultOk);
  }

  // A block whose output parameter changes the host reads: the last value of each.
  std::map<ParamID, double> BlockReporting(process_buffers& out, std::vector<std::pair<ParamID, double>> changes) {
    IPtr<parameter_changes> reported(new parameter_changes, false);
    Block(out, std::move(changes), nullptr, 256, reported);
    std::map<ParamID, double> values;
    for (int32 i = 0; i < reported->getParameterCount(); ++i) {
      IParamValueQueue* q = reported->getParameterData(i);
      int32 offset = 0;
      ParamValue v = 0;
      if (q && q->getPoint(q->getPointCount() - 1, offset, v) == kResultOk) values[q->getParameterId()] = v;
    }
    return values;
  }

  std::vector<char> LockedState(instance& p) {
    std::lock_guard<host_process_lock> g(host_lock);
    return state_of(p.controller);
  }

  tresult LockedSetState(instance& p, const std::vector<char>& bytes, bool component_face = false) {
    IPtr<memory_stream> s(new memory_stream(bytes), false);
    std::lock_guard<host_process_lock> g(host_lock);
    return component_face ? p.component->setState(s) : p.controller->setState(s);
  }

  // Whether another thread can take the plug-in lock now: a prober thread calls getState, which
  // takes it. A second's wait counts as held.
  bool PluginLockFree() {
    std::unique_lock<std::mutex> g(probe_mutex);
    if (!prober.joinable()) prober = std::thread([this] { Prober(); });
    const long ticket = ++probe_requested;
    probe_cv.notify_all();
    return probe_cv.wait_for(g, std::chrono::seconds(1), [&] { return probe_served >= ticket; });
  }

  void Prober() {
    IEditController* controller = plug.controller;
    std::unique_lock<std::mutex> g(probe_mutex);
    for (;;) {
      probe_cv.wait(g, [&] { return probe_stop || probe_requested > probe_served; });
      if (probe_stop) return;
      const long ticket = probe_requested;
      g.unlock();
      IPtr<memory_stream> s(new memory_stream, false);
      controller->getState(s);
      g.lock();
      probe_served = ticket;
      probe_cv.notify_all();
    }
  }

  host_process_lock host_lock;
  std::mutex probe_mutex;
  std::condition_variable probe_cv;
  long probe_requested = 0, probe_served = 0;
  bool probe_stop = false;
  std::thread prober;
};

}  // namespace

TEST_F(Vst3HostContract, ProgramISentAsIOverThirteenSelectsPresetI) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  ParameterInfo info{};
  ASSERT_EQ(plug.controller->getParameterInfo(0, info), kResultOk);
  ASSERT_EQ(info.id, kIdPreset);
  EXPECT_EQ(info.stepCount, kPrograms - 1);
  // Each factory preset names its own index in "UI Preset"; the last one, the custom preset,
  // loads nothing.
  for (int i : {3, 0, 9, 10, 11, 12, 13, 1, 2, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE(i);
    Block(out, {{kIdPreset, i / 13.0}});
    EXPECT_NEAR(plug.controller->getParamNormalized(kIdPreset), i / 13.0, 1e-12);
    String128 name{};
    ASSERT_EQ(plug.units->getProgramName(kIdPreset, i, name), kResultOk);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, i < 13 ? "[%02d]" : "<CUS", i);
    EXPECT_EQ(utf8(name).substr(0, 4), prefix);
    if (i < 13) {
      EXPECT_EQ(std::lround(plain_in_state(LockedState(plug), kUIPreset)), i);
    }
  }
}

// The values after initialize (preset 0's, not the table defaults announced) and after a
// restore reach a host with no editor open through the output changes of its next block, and a
// host with one through a restart at the editor's next turn; nothing reaches it from inside the
// calls themselves.
TEST_F(Vst3HostContract, HostLearnsThePluginsValuesAfterInitializeAndAfterSetState) {
  const std::vector<char> s0 = LockedState(plug);
  ParameterInfo polyphony{};
  ASSERT_EQ(plug.controller->getParameterInfo(1, polyphony), kResultOk);
  EXPECT_NE(plug.controller->getParamNormalized(0), polyphony.defaultNormalizedValue);
  auto expect_reported = [&](const std::map<ParamID, double>& reported, const std::vector<char>& state) {
    for (ParamID id = 0; id < 275; ++id) {
      SCOPED_TRACE(id);
      const double v = plug.controller->plainParamToNormalized(id, plain_in_state(state, id));
      EXPECT_NEAR(plug.controller->getParamNormalized(id), v, 1e-12);
      ASSERT_EQ(reported.count(id), 1u) << "not reported";
      EXPECT_NEAR(reported.at(id), v, 1e-12);
    }
  };
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  expect_reported(BlockReporting(out, {}), s0);

  // A state from preset 3, restored under the host's lock.
  instance other;
  ASSERT_TRUE(Open(other));
  Start(other);
  {
    process_buffers o(kSample32, 2, 48000);
    IPtr<parameter_changes> c(new parameter_changes, false);
    c->Add(kIdPreset, 3 / 13.0);
    ASSERT_EQ(o.Process(other.processor, 256, nullptr, c), kResultOk);
  }
  const std::vector<char> s3 = state_of(other.controller);
  ASSERT_NE(s3, s0);
  handler->ClearLog();
  ASSERT_EQ(LockedSetState(plug, s3), kResultOk);
  expect_reported(BlockReporting(out, {}), s3);
  EXPECT_TRUE(BlockReporting(out, {}).empty());
  EXPECT_TRUE(handler->Log().empty());

  editor_host editor;
  std::string why;
  if (!editor.Open(plug.controller, &why)) GTEST_SKIP() << why;
  editor.Turn();
  EXPECT_TRUE(has_flag(handler->restarts, kParamValuesChanged));
  for (const callback_record& r : handler->Log()) EXPECT_FALSE(r.under_host_lock);
}

TEST_F(Vst3HostContract, ARestoredStateMakesItsPresetCurrentWithoutLoadingIt) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  Block(out, {{kIdPreset, 5 / 13.0}, {kGain, 0.77}});  // preset 5, then an edit of the user's
  const std::vector<char> saved = LockedState(plug);

  instance fresh;
  ASSERT_TRUE(Open(fresh));
  EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(kIdPreset), 0.0);
  ASSERT_EQ(fresh.controller->setState(IPtr<memory_stream>(new memory_stream(saved), false)), kResultOk);
  EXPECT_NEAR(fresh.controller->getParamNormalized(kIdPreset), 5 / 13.0, 1e-12);
  EXPECT_EQ(state_of(fresh.controller), saved);  // the user's edit stands: preset 5 was not loaded over it

  // Preset 0 can be chosen again and loads.
  Start(fresh);
  process_buffers out2(kSample32, 2, 48000);
  IPtr<parameter_changes> c(new parameter_changes, false);
  c->Add(kIdPreset, 0.0);
  ASSERT_EQ(out2.Process(fresh.processor, 256, nullptr, c), kResultOk);
  EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(kIdPreset), 0.0);
  EXPECT_EQ(std::lround(plain_in_state(state_of(fresh.controller), kUIPreset)), 0);
}

TEST_F(Vst3HostContract, ComponentAndControllerCarryTheSameState) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  Block(out, {{kIdPreset, 7 / 13.0}, {1, 0.33}});
  const std::vector<char> by_controller = LockedState(plug);
  IPtr<memory_stream> by_component(new memory_stream, false);
  ASSERT_EQ(plug.component->getState(by_component), kResultOk);
  EXPECT_EQ(by_component->data, by_controller);

  // A host that keeps only the processor's state restores everything; telling the controller
  // the same state again is harmless.
  instance fresh;
  ASSERT_TRUE(Open(fresh));
  ASSERT_EQ(LockedSetState(fresh, by_controller, /*component_face=*/true), kResultOk);
  EXPECT_EQ(fresh.controller->setComponentState(IPtr<memory_stream>(new memory_stream(by_controller), false)),
            kResultOk);
  EXPECT_EQ(state_of(fresh.controller), by_controller);
  EXPECT_NEAR(fresh.controller->getParamNormalized(kIdPreset), 7 / 13.0, 1e-12);
}

// A host that caches values and opens no editor learns of a value the plug-in changed itself
// from the output parameter changes of the block that changed it, once; a value the host sent
// never comes back that way, even when the plug-in had a change of it still to report.
TEST_F(Vst3HostContract, AValueThePluginChangedIsAnOutputChangeOfItsBlockAndTheHostsOwnIsNot) {
  struct case_t {
    const char* name;
    std::vector<std::pair<ParamID, double>> unread;  // a block whose output changes the host does not take
    std::vector<std::pair<ParamID, double>> sent;
    std::map<ParamID, double> reported;  // among the block's output changes, with these values
    std::vector<ParamID> not_reported;
  };
  const case_t cases[] = {
      {"a gain change makes the velocity preset custom", {}, {{kGain, 0.374}}, {{kVelocityPreset, 1.0}}, {kGain}},
      {"the host sets the velocity preset itself", {}, {{kVelocityPreset, 5 / 7.0}}, {}, {kVelocityPreset}},
      {"the host overrides a change still to report", {{kGain, 0.587}}, {{kVelocityPreset, 2 / 7.0}}, {}, {kVelocityPreset}},
      {"a change the host has not taken yet", {{kGain, 0.613}}, {}, {{kVelocityPreset, 1.0}}, {}},
  };
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    Block(out, {{kVelocityPreset, 3 / 7.0}});  // a factory velocity preset again
    if (!c.unread.empty()) Block(out, c.unread);
    const std::map<ParamID, double> reported = BlockReporting(out, c.sent);
    for (auto [id, v] : c.reported) {
      ASSERT_EQ(reported.count(id), 1u) << "parameter " << id << " was not reported";
      EXPECT_NEAR(reported.at(id), v, 1e-12) << id;
    }
    for (ParamID id : c.not_reported) EXPECT_EQ(reported.count(id), 0u) << "the host's own value " << id << " came back";
    EXPECT_TRUE(BlockReporting(out, {}).empty()) << "reported again in the next block";
  }
}

TEST_F(Vst3HostContract, SampleRatesOutsideEightKilohertzToOneMegahertzAreRefused) {
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  ASSERT_EQ(plug.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
  struct row {
    double rate;
    tresult expected;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (const row& r : {row{1e-300, kResultFalse}, row{1e300, kResultFalse}, row{7999, kResultFalse},
                       row{0, kResultFalse}, row{-48000, kResultFalse}, row{inf, kResultFalse}, row{nan, kResultFalse},
                       row{1000001, kResultFalse}, row{8000, kResultOk}, row{44100, kResultOk}, row{1e6, kResultOk}}) {
    SCOPED_TRACE(r.rate);
    ProcessSetup setup{kRealtime, kSample32, 512, r.rate};
    EXPECT_EQ(plug.processor->setupProcessing(setup), r.expected);
  }
  // A refused rate leaves the last good one: the instrument still plays in tune and finite.
  ProcessSetup bad{kRealtime, kSample32, 512, 1e300};
  EXPECT_EQ(plug.processor->setupProcessing(bad), kResultFalse);
  plug.ActivateDefaultBuses();
  ASSERT_EQ(plug.component->setActive(true), kResultOk);
  plug.active = true;
  process_buffers out(kSample32, 2, 1e6);
  IPtr<event_list> events(new event_list, false);
  events->NoteOn(50, 1.0f, 0);
  ASSERT_EQ(out.Process(plug.processor, 512, events), kResultOk);
  for (double v : out.Channel(0)) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100);
}

// The host's user-interface thread and audio thread at once, with the strict host's lock and the
// editor open: every callback comes on the user-interface thread, in the editor's turns, outside
// the host's lock and the plug-in's.
TEST_F(Vst3HostContract, CallbacksComeOnlyOnTheUserInterfaceThreadOutsideEveryLock) {
  editor_host editor;
  std::string why;
  if (!editor.Open(plug.controller, &why)) GTEST_SKIP() << why;
  handler->host_lock = &host_lock;
  handler->plugin_lock_probe = [this] { return PluginLockFree(); };
  Start(plug);
  handler->ClearLog();
  const std::thread::id ui = std::this_thread::get_id();

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    process_buffers out(kSample32, 2, 48000);
    for (int b = 0; !stop; ++b) {
      IPtr<parameter_changes> c(new parameter_changes, false);
      IPtr<event_list> events(new event_list, false);
      switch (b % 6) {
        case 0: c->Add(kIdPreset, (b / 6 % kPrograms) / 13.0); break;    // restart from the audio thread
        case 1: c->Add(kGain, (b % 100) / 100.0); break;                  // edits of the velocity preset
        case 2: c->Add(kVelocityPreset, (b % 8) / 7.0); break;            // edits of gain and map
        case 3: c->Add(kIdSustain, b % 12 == 3 ? 1.0 : 0.0); break;
        case 4: events->NoteOn(40 + b % 30, 0.8f, 17); break;
        default: events->NoteOff(40 + (b - 1) % 30, 3); break;
      }
      {
        std::lock_guard<host_process_lock> g(host_lock);
        out.Process(plug.processor, 128, events, c);
      }
      ++blocks;
      if (b % 64 == 0) out = process_buffers(kSample32, 2, 48000);  // keep the history short
      // A host's audio thread waits for the device between blocks; the lock is free meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // The user-interface thread reads and hands back values, saves and restores, re-sets
  // processing, and turns its run loop. At least 200 rounds, and on until the audio thread has
  // run 120 blocks (a loaded machine is slow).
  for (int i = 0; (i < 200 || blocks < 120) && i < 100000; ++i) {
    if (i % 4 == 0) editor.Turn();
    const ParamID id = static_cast<ParamID>(i % 40);
    plug.controller->getParamNormalized(id);
    if (i % 3 == 0) plug.controller->setParamNormalized(1, (i % 10) / 10.0);
    if (i % 25 == 0) {
      const std::vector<char> s = LockedState(plug);
      EXPECT_EQ(LockedSetState(plug, s), kResultOk);
    }
    if (i % 50 == 0) {
      std::lock_guard<host_process_lock> g(host_lock);
      ProcessSetup setup{kRealtime, kSample32, 512, 48000};
      EXPECT_EQ(plug.processor->setupProcessing(setup), kResultOk);
      EXPECT_EQ(plug.component->setActive(true), kResultOk);
    }
    plug.controller->getParamNormalized(kIdPreset);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  audio.join();
  editor.Turn();  // the last posts

  const std::vector<callback_record> log = handler->Log();
  int restarts = 0, edits = 0;
  for (const callback_record& r : log) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " id " << r.id << " flags " << r.flags);
    EXPECT_EQ(r.thread, ui);
    EXPECT_FALSE(r.under_host_lock);
    EXPECT_FALSE(r.plugin_locked);
    (r.kind == callback_record::restart ? restarts : edits)++;
  }
  EXPECT_GE(blocks.load(), 120);
  EXPECT_GT(restarts, 0);
  EXPECT_GT(edits, 0);
  // The values the host reads at the end are the plug-in's.
  const std::vector<char> s = LockedState(plug);
  for (ParamID id = 0; id < 275; ++id)
    EXPECT_NEAR(plug.controller->getParamNormalized(id), plug.controller->plainParamToNormalized(id, plain_in_state(s, id)),
                1e-12)
        << id;
}

// The editor turns on the user-interface thread while blocks select velocity presets, make
// the preset custom through the gain and play notes, as a host runs its editor beside its audio
// thread. The editor is closed and opened again meanwhile. At the end the editor shows the
// preset the last block chose.
TEST_F(Vst3HostContract, TheEditorTurnsWhileBlocksSelectVelocityPresets) {
  auto editor = std::make_unique<editor_host>();
  std::string why;
  if (!editor->Open(plug.controller, &why)) GTEST_SKIP() << why;
  Start(plug);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    process_buffers out(kSample32, 2, 48000);
    for (int b = 0; !stop; ++b) {
      IPtr<parameter_changes> c(new parameter_changes, false);
      IPtr<event_list> events(new event_list, false);
      switch (b % 4) {
        case 0: c->Add(kVelocityPreset, (b / 4 % 8) / 7.0); break;
        case 1: c->Add(kGain, (b % 100) / 100.0); break;
        case 2: events->NoteOn(40 + b % 30, 0.8f, 5); break;
        default: events->NoteOff(40 + (b - 1) % 30, 3); break;
      }
      {
        std::lock_guard<host_process_lock> g(host_lock);
        out.Process(plug.processor, 128, events, c);
      }
      ++blocks;
      if (b % 64 == 0) out = process_buffers(kSample32, 2, 48000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // At least 300 turns and 160 blocks; the editor is closed for a stretch of blocks halfway.
  bool reopened = true;
  for (int i = 0; (i < 300 || blocks < 160) && i < 100000 && reopened; ++i) {
    if (i == 150) {
      editor.reset();
      for (const int until = blocks + 20; blocks < until;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      editor = std::make_unique<editor_host>();
      reopened = editor->Open(plug.controller, &why);
    }
    editor->Turn();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  stop = true;
  audio.join();
  ASSERT_TRUE(reopened) << why;

  process_buffers out(kSample32, 2, 48000);
  Block(out, {{kVelocityPreset, 2 / 7.0}});
  EXPECT_NEAR(plug.controller->getParamNormalized(kVelocityPreset), 2 / 7.0, 1e-12);
  editor->Turn();
  // The velocity selector's face, which shows frame k for preset k.
  EXPECT_EQ(shown_tag(*editor, 447 + 147, 33 + 20), 0x800 | 2);
  EXPECT_GE(blocks.load(), 160);
}

// The host lets the factory go on one thread while others ask for it: nobody gets a factory
// that is being deleted.
TEST(Vst3Factory, ReleaseAndGetFromManyThreads) {
  using get_fn = IPluginFactory* (*)();
  auto get = reinterpret_cast<get_fn>(bundle().Symbol("GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  bundle().DropFactory();  // now the threads hold the only references
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([get] {
      for (int i = 0; i < 2000; ++i) {
        IPluginFactory* f = get();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->countClasses(), 1);
        f->release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(bundle().AcquireFactory());  // a new one, for the tests after this
}

// A host that works as JUCE-based hosts do: an edit the plug-in reports goes into the host's
// copy of the values and, in the next block, to the processor; after setState, and on every
// restart that says the values changed, the host reads them all again.
TEST_F(Vst3HostContract, AfterSetStateTheHostReadsTheRestoredVelocityPresetAtOnceAndItStays) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  Block(out, {{kGain, 0.77}});  // the velocity map becomes the custom one
  const double saved_velocity_preset = plug.controller->getParamNormalized(kVelocityPreset);
  ASSERT_NEAR(saved_velocity_preset, 1.0, 1e-12);  // 7 of 0..7
  const std::vector<char> saved = LockedState(plug);

  instance fresh;
  ASSERT_TRUE(Open(fresh));
  Start(fresh);
  std::map<ParamID, double> host_values, to_processor;
  size_t seen = 0;
  auto read_all = [&] {
    for (ParamID id = 0; id < 275; ++id) host_values[id] = fresh.controller->getParamNormalized(id);
  };
  // The host's side of what the plug-in told it since the last look.
  auto message_loop = [&] {
    const std::vector<callback_record> log = handler->Log();
    bool reread = false;
    for (; seen < log.size(); ++seen) {
      const callback_record& r = log[seen];
      if (r.kind == callback_record::perform) {
        host_values[r.id] = r.value;
        to_processor[r.id] = r.value;
      }
      reread |= r.kind == callback_record::restart && (r.flags & kParamValuesChanged);
    }
    if (reread) read_all();
  };
  std::mutex pending;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    process_buffers o(kSample32, 2, 48000);
    while (!stop) {
      IPtr<parameter_changes> c(new parameter_changes, false);
      {
        std::lock_guard<std::mutex> g(pending);
        for (auto [id, v] : to_processor) c->Add(id, v);
        to_processor.clear();
      }
      {
        std::lock_guard<host_process_lock> g(host_lock);
        o.Process(fresh.processor, 128, nullptr, c);
      }
      o = process_buffers(kSample32, 2, 48000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto loop_for = [&](int ms) {
    for (int t = 0; t < ms / 10; ++t) {
      {
        std::lock_guard<std::mutex> g(pending);
        message_loop();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  loop_for(100);
  read_all();

  ASSERT_EQ(LockedSetState(fresh, saved, /*component_face=*/true), kResultOk);
  read_all();  // right after setState
  EXPECT_NEAR(host_values[kVelocityPreset], saved_velocity_preset, 1e-12);
  for (ParamID id = 0; id < 275; ++id)
    EXPECT_NEAR(host_values[id], fresh.controller->plainParamToNormalized(id, plain_in_state(saved, id)), 1e-12) << id;
  // ...and the host's message loop brings no other value.
  loop_for(200);
  EXPECT_NEAR(host_values[kVelocityPreset], saved_velocity_preset, 1e-12);
  EXPECT_NEAR(fresh.controller->getParamNormalized(kVelocityPreset), saved_velocity_preset, 1e-12);
  stop = true;
  audio.join();
}
