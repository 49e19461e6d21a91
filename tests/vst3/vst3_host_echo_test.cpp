// Hosts that hand the plug-in's output values back to it through setParamNormalized, as
// JUCE-based hosts do: at once and under their process lock when they process on their
// user-interface thread, or from a timer, blocks late, when they have an audio thread. Nothing
// calls back into such a host from inside a call it makes, and no value it hands back undoes a
// change the plug-in made: what the host shows, what the state holds and what plays agree.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host_outbox.h"
#include "vst3_editor_host.h"
#include "vst3_fixture.h"

using namespace vst3_test;

namespace {

constexpr ParamID kGain = 21;
constexpr ParamID kVelocityPreset = 33;
constexpr ParamID kProductParams = 275;
constexpr auto kPatience = std::chrono::seconds(60);  // a watchdog's: only a hang takes this long

using values = std::vector<std::pair<ParamID, double>>;

double rms(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// The host: it shows what it last sent or was told by an output change, and hands every output
// value back to the controller, either at once or later (Echo).
class Vst3EchoingHost : public Vst3Plugin {
 protected:
  // What the host shows, read from the controller once, as a host does after creating the plug-in.
  void ReadAll(instance& p) {
    for (ParamID id = 0; id < kProductParams; ++id) shown[id] = p.controller->getParamNormalized(id);
  }

  // One block under the host's lock. What the host sends and what the plug-in reports become
  // what the host shows; the reported values wait to be handed back. A host on its
  // user-interface thread (at_once) hands them back at once, still under its lock.
  values Block(instance& p, process_buffers& out, parameter_changes* in, event_list* events = nullptr,
               bool at_once = false) {
    IPtr<parameter_changes> reported(new parameter_changes, false);
    std::lock_guard<host_process_lock> g(host_lock);
    EXPECT_EQ(out.Process(p.processor, 256, events, in, reported), kResultOk);
    if (in)
      for (auto [id, v] : in->LastValues()) shown[id] = v;
    const values told = reported->LastValues();
    for (auto [id, v] : told) {
      shown[id] = v;
      if (at_once)
        p.controller->setParamNormalized(id, v);
      else
        to_hand_back[id] = v;
    }
    return told;
  }
  values Block(instance& p, process_buffers& out, values sent) {
    IPtr<parameter_changes> in(new parameter_changes, false);
    for (auto [id, v] : sent) in->Add(id, v);
    return Block(p, out, in);
  }

  // The host's timer: every reported value not yet handed back.
  void Echo(instance& p) {
    for (auto [id, v] : to_hand_back) p.controller->setParamNormalized(id, v);
    to_hand_back.clear();
  }

  // What the host shows, what the controller answers and what the state holds, for every
  // product parameter.
  void ExpectAgreement(instance& p) {
    const std::vector<char> state = [&] {
      std::lock_guard<host_process_lock> g(host_lock);
      return state_of(p.controller);
    }();
    for (ParamID id = 0; id < kProductParams; ++id) {
      SCOPED_TRACE(::testing::Message() << "parameter " << id);
      const double answered = p.controller->getParamNormalized(id);
      EXPECT_NEAR(shown[id], answered, 1e-9);
      EXPECT_NEAR(p.controller->plainParamToNormalized(id, plain_in_state(state, static_cast<int>(id))), answered, 1e-9);
    }
  }

  // The level of a note (pitch 50, full velocity) over 16 blocks.
  double NoteLevel(instance& p, process_buffers& out) {
    const size_t from = out.Frames();
    IPtr<event_list> note(new event_list, false);
    note->NoteOn(50, 1.0f, 0);
    Block(p, out, nullptr, note);
    for (int b = 0; b < 15; ++b) Block(p, out, nullptr);
    return rms(std::vector<double>(out.Channel(0).begin() + static_cast<long>(from), out.Channel(0).end()));
  }

  host_process_lock host_lock;
  std::map<ParamID, double> shown, to_hand_back;
};

}  // namespace

// As a host that renders offline on its user-interface thread does: every output value goes
// back to setParamNormalized inside the host's process lock, which its component handler takes
// too. Programs (with the host's gain automation, which makes the velocity preset the custom
// one), a note, then a thousand programs: the host never waits on itself, and learns every
// value from the output changes alone (no editor is open).
TEST_F(Vst3EchoingHost, AHostHandingBackOutputValuesInsideItsProcessLockNeverWaitsOnItself) {
  handler->host_lock = &host_lock;
  handler->strict = true;
  watchdog dog(host_lock, kPatience);
  Start(plug);
  ReadAll(plug);
  process_buffers out(kSample32, 2, 48000);
  auto select_program = [&](int i) {
    // As the host selects a program: the controller is told at once, the processor in the next block.
    plug.controller->setParamNormalized(kIdPreset, i / 13.0);
    IPtr<parameter_changes> in(new parameter_changes, false);
    in->Add(kIdPreset, i / 13.0);
    in->Add(kGain, 0.3 + i / 100.0);
    Block(plug, out, in, nullptr, /*at_once=*/true);
    dog.Progress();
  };
  for (int i = 0; i < 13; ++i) select_program(i);
  ASSERT_FALSE(dog.Fired()) << "the host waited for its own process lock";

  const size_t from = out.Frames();
  IPtr<event_list> note(new event_list, false);
  note->NoteOn(50, 1.0f, 0);
  Block(plug, out, nullptr, note, true);
  for (int b = 0; b < 15; ++b) Block(plug, out, nullptr, nullptr, true);
  const double level = rms(std::vector<double>(out.Channel(0).begin() + static_cast<long>(from), out.Channel(0).end()));
  EXPECT_TRUE(std::isfinite(level));
  EXPECT_GT(level, 1e-4) << "the note did not play";

  for (int n = 0; n < 1000 && !dog.Fired(); ++n) select_program((5 * n + 1) % 13);  // each unlike the one before
  ASSERT_FALSE(dog.Fired()) << "the host waited for its own process lock";
  for (const callback_record& r : handler->Log()) EXPECT_FALSE(r.under_host_lock) << "kind " << r.kind;
  ExpectAgreement(plug);
}

// Whatever is waiting for the host (a restart after a program change, edits of the values a
// velocity preset set), no call the host makes into the plug-in calls back into it: hosts make
// them under their own locks.
TEST_F(Vst3EchoingHost, NoCallTheHostMakesIntoThePluginCallsBackIntoTheHost) {
  handler->host_lock = &host_lock;
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  IEditController* c = plug.controller;
  String128 text{};
  ParameterInfo info{};
  ProgramListInfo list{};
  UnitInfo unit{};
  BusInfo bus{};
  ParamValue value = 0;
  ParamID mapped = 0;
  const std::vector<char> state = state_of(c);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000};
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"getParameterCount", [&] { c->getParameterCount(); }},
      {"getParameterInfo", [&] { c->getParameterInfo(3, info); }},
      {"getParamStringByValue", [&] { c->getParamStringByValue(kVelocityPreset, 0.5, text); }},
      {"getParamValueByString", [&] { c->getParamValueByString(kGain, text, value); }},
      {"normalizedParamToPlain", [&] { c->normalizedParamToPlain(kGain, 0.5); }},
      {"plainParamToNormalized", [&] { c->plainParamToNormalized(kGain, 50); }},
      {"getParamNormalized", [&] { c->getParamNormalized(kVelocityPreset); }},
      {"setParamNormalized", [&] { c->setParamNormalized(kGain, 0.25); }},
      {"getProgramListInfo", [&] { plug.units->getProgramListInfo(0, list); }},
      {"getProgramName", [&] { plug.units->getProgramName(kIdPreset, 2, text); }},
      {"getUnitInfo", [&] { plug.units->getUnitInfo(0, unit); }},
      {"getMidiControllerAssignment", [&] { plug.midi_mapping->getMidiControllerAssignment(0, 0, 7, mapped); }},
      {"getBusInfo", [&] { plug.component->getBusInfo(kAudio, kOutput, 0, bus); }},
      {"getState", [&] { state_of(c); }},
      {"setState", [&] { c->setState(IPtr<memory_stream>(new memory_stream(state), false)); }},
      {"setComponentState", [&] { c->setComponentState(IPtr<memory_stream>(new memory_stream(state), false)); }},
      {"setupProcessing", [&] { plug.processor->setupProcessing(setup); }},
      {"setActive", [&] { plug.component->setActive(true); }},
      {"setComponentHandler", [&] { c->setComponentHandler(handler); }},
      {"createView", [&] { IPtr<IPlugView>(c->createView("editor"), false); }},
  };
  int program = 0;
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    program = (program + 5) % 13;
    Block(plug, out, {{kIdPreset, program / 13.0}});  // a restart to deliver
    Block(plug, out, {{kGain, 0.31 + program / 100.0}});  // the velocity preset becomes the custom one
    handler->ClearLog();
    {
      std::lock_guard<host_process_lock> g(host_lock);
      call();
    }
    EXPECT_TRUE(handler->Log().empty()) << "called back into the host";
  }
}

// The editor's own run-loop turns deliver what waits for the host: on the host's thread, outside
// the host's lock and the plug-in's, and never the value the host sent itself.
TEST_F(Vst3EchoingHost, TheEditorsOwnTurnsDeliverOutsideEveryLockAndNeverTheHostsOwnValue) {
  editor_host editor;
  std::string why;
  if (!editor.Open(plug.controller, &why)) GTEST_SKIP() << why;
  handler->host_lock = &host_lock;
  handler->strict = true;
  watchdog dog(host_lock, kPatience);
  Start(plug);
  editor.Turn();
  handler->ClearLog();
  process_buffers out(kSample32, 2, 48000);
  Block(plug, out, {{kIdPreset, 4 / 13.0}});
  // 37.4: not a whole number, and it moves the velocity preset to the custom one.
  Block(plug, out, {{kGain, 0.374}});
  EXPECT_TRUE(handler->Log().empty()) << "called back from a block";

  editor.Turn();
  EXPECT_FALSE(dog.Fired());
  bool restart = false, velocity_preset = false;
  for (const callback_record& r : handler->Log()) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " id " << r.id);
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_FALSE(r.under_host_lock);
    EXPECT_FALSE(r.kind != callback_record::restart && r.id == kGain) << "the host's own value came back";
    restart |= r.kind == callback_record::restart && (r.flags & kParamValuesChanged) && (r.flags & kMidiCCAssignmentChanged);
    if (r.kind == callback_record::perform && r.id == kVelocityPreset) velocity_preset = std::fabs(r.value - 1.0) < 1e-12;
  }
  EXPECT_TRUE(restart) << "the program change was not delivered";
  EXPECT_TRUE(velocity_preset) << "the custom velocity preset (7 of 0..7) was not delivered";
  EXPECT_NEAR(plug.controller->getParamNormalized(kGain), 0.374, 1e-12);
}

// The host automates "Velocity Preset", and each velocity preset sets "Gain" itself. The host's
// timer hands back the gain of an earlier block late: while the plug-in applies the new velocity
// preset (it reads a later queue of that block), after the block that reported the new gain, or
// even after the new gain was handed back. The plug-in's newer value stands and reaches the
// host; what the host shows, the state and the note's level agree, and further blocks with the
// host's echoes report nothing more.
TEST_F(Vst3EchoingHost, ALateEchoNeverUndoesAValueThePluginChangedInItsBlock) {
  enum when_t { during_the_block, after_the_block, after_the_new_echo };
  const char* const when_names[] = {"during its block", "after its block", "after the new gain's echo"};
  struct row {
    int velocity_preset;
    double gain;  // what the velocity preset sets
    when_t when;
  };
  std::vector<row> rows;
  for (when_t when : {during_the_block, after_the_block, after_the_new_echo})
    for (auto [preset, gain] : {std::pair{2, 0.75}, {5, 1.0}, {1, 0.6}, {6, 0.75}}) rows.push_back({preset, gain, when});
  for (size_t i = 0, stalls = 0; i < rows.size(); ++i) {
    const row& r = rows[i];
    SCOPED_TRACE(::testing::Message() << "velocity preset " << r.velocity_preset << ", echo " << when_names[r.when]);
    instance p;
    ASSERT_TRUE(Open(p));
    Start(p);
    shown.clear();
    to_hand_back.clear();
    ReadAll(p);
    process_buffers out(kSample32, 2, 48000);
    Block(p, out, {{kVelocityPreset, 0.0}});  // gain 0.75
    Echo(p);
    Block(p, out, {{kVelocityPreset, 3 / 7.0}});  // gain 0.5, reported
    const std::map<ParamID, double> late = to_hand_back;  // the timer read these, and is late
    ASSERT_EQ(late.count(kGain), 1u);
    ASSERT_NEAR(late.at(kGain), 0.5, 1e-12);

    IPtr<parameter_changes> in(new parameter_changes, false);
    in->Add(kVelocityPreset, r.velocity_preset / 7.0);
    in->Add(kIdSustain, 0.0);
    in->on_read = [&](int32 index) {
      if (index != 1 || r.when != during_the_block) return;
      // The host's user-interface thread, while the audio thread is inside the block.
      auto echo = std::async(std::launch::async, [&] {
        for (auto [id, v] : late) p.controller->setParamNormalized(id, v);
      });
      ASSERT_EQ(echo.wait_for(kPatience), std::future_status::ready) << "the echo waited for the block";
    };
    const auto replaced = std::chrono::steady_clock::now();  // no later than the block's new report
    Block(p, out, in);
    in->on_read = nullptr;
    to_hand_back.erase(kVelocityPreset);  // the host's own
    auto echo_late = [&] {
      for (auto [id, v] : late) p.controller->setParamNormalized(id, v);
    };
    if (r.when == after_the_block) echo_late();
    Echo(p);
    if (r.when == after_the_new_echo) echo_late();
    // A late echo is one within the echo window. A machine that stalled this thread for that
    // long made the old value a host edit: the row did not test what it names, so it runs again.
    if (std::chrono::steady_clock::now() - replaced >= reported_values::kEchoWindow / 2) {
      ASSERT_LT(++stalls, 5u) << "every try stalled for half the echo window";
      --i;
      continue;
    }

    for (int b = 0; b < 3; ++b) {
      EXPECT_TRUE(Block(p, out, {}).empty()) << "reported again after block " << b;
      Echo(p);
    }
    EXPECT_NEAR(shown[kGain], r.gain, 1e-12);
    EXPECT_NEAR(shown[kVelocityPreset], r.velocity_preset / 7.0, 1e-12);
    ExpectAgreement(p);

    // What plays is what the host shows: an instance told the shown values plays the same note.
    const double shown_velocity_preset = shown[kVelocityPreset], shown_gain = shown[kGain];
    instance told;
    ASSERT_TRUE(Open(told));
    Start(told);
    process_buffers told_out(kSample32, 2, 48000);
    Block(told, told_out, {{kVelocityPreset, shown_velocity_preset}});
    Block(told, told_out, {{kGain, shown_gain}});
    const double expected = NoteLevel(told, told_out);
    ASSERT_GT(expected, 1e-4);
    EXPECT_NEAR(NoteLevel(p, out), expected, expected * 1e-4);
  }
}
