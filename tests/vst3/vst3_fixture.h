#pragma once
// What every VST3 test shares: the bundle and instrument of the process, the class id, the
// parameter ids, and a fixture with one initialised instance, a host context and a handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vst3_host.h"

namespace vst3_test {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3_host;

inline constexpr ParamID kIdPreset = 0x70727374;     // 'prst'
inline constexpr ParamID kIdSustain = 0x73757374;    // 'sust'
inline constexpr ParamID kIdPitchBend = 0x70697462;  // 'pitb'
inline constexpr ParamID kIdModWheel = 0x6D6F6477;   // 'modw'
inline constexpr int kParams = 279;
inline constexpr ParamID kNoteDetune = 11;
inline constexpr ParamID kBendInterval = 13;

extern const TUID kClassId;

// The bundle the whole process shares, and its factory.
module& bundle();
IPluginFactory* factory();
// Removes the instrument and settings folder now: a death test's child leaves by exit(),
// which skips the environment's tear-down.
void remove_environment_folder();

inline std::string utf8(const char16* s) { return to_utf8(s); }

// The plain value of product parameter idx in a saved state (a double per parameter).
inline double plain_in_state(const std::vector<char>& state, int idx) {
  double v = 0;
  if (idx >= 0 && static_cast<size_t>(8 * idx + 8) <= state.size()) std::memcpy(&v, state.data() + 8 * idx, sizeof v);
  return v;
}

// The state travels through the edit-controller face of the single object.
inline std::vector<char> state_of(IEditController* controller, tresult* result = nullptr) {
  IPtr<memory_stream> stream(new memory_stream, false);
  const tresult r = controller->getState(stream);
  if (result) *result = r;
  return stream->data;
}

// An initialised instance with a host context and a component handler.
class Vst3Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(factory(), nullptr);
    ASSERT_TRUE(Open(plug));
  }

  bool Open(instance& p) {
    if (!p.Create(factory(), kClassId)) return false;
    EXPECT_NE(p.processor.get(), nullptr);
    EXPECT_NE(p.controller.get(), nullptr);
    if (!p.processor || !p.controller) return false;
    EXPECT_EQ(p.component->initialize(host), kResultOk);
    p.initialized = true;
    EXPECT_EQ(p.controller->setComponentHandler(handler), kResultOk);
    return true;
  }

  // Stereo output, the given sample size and block limit, active and processing.
  void Start(instance& p, int32 sample_size = kSample32, int32 max_block = 512, double rate = 48000) {
    SpeakerArrangement out = SpeakerArr::kStereo;
    ASSERT_EQ(p.processor->setBusArrangements(nullptr, 0, &out, 1), kResultOk);
    ProcessSetup setup{kRealtime, sample_size, max_block, rate};
    ASSERT_EQ(p.processor->setupProcessing(setup), kResultOk);
    p.ActivateDefaultBuses();
    ASSERT_EQ(p.component->setActive(true), kResultOk);
    p.active = true;
    p.processor->setProcessing(true);  // may answer kNotImplemented
    p.processing = true;
  }

  std::vector<double> Normalized(instance& p) {
    std::vector<double> values;
    for (int32 i = 0; i < p.controller->getParameterCount(); ++i) {
      ParameterInfo info{};
      p.controller->getParameterInfo(i, info);
      values.push_back(p.controller->getParamNormalized(info.id));
    }
    return values;
  }

  // A quiet first block carries the changes so they are in place before the note; then the
  // note (pitch 50, an open string of the generated instrument) and `blocks` more blocks.
  std::vector<double> RenderNote(instance& p, int32 sample_size, std::vector<std::pair<ParamID, double>> changes,
                                 int blocks, int note = 50) {
    Start(p, sample_size);
    process_buffers out(sample_size, 2, 48000);
    IPtr<parameter_changes> first(new parameter_changes, false);
    for (auto [id, v] : changes) first->Add(id, v);
    EXPECT_EQ(out.Process(p.processor, 512, nullptr, first), kResultOk);
    IPtr<event_list> events(new event_list, false);
    events->NoteOn(note, 1.0f, 0);
    EXPECT_EQ(out.Process(p.processor, 512, events), kResultOk);
    for (int b = 0; b < blocks; ++b) EXPECT_EQ(out.Process(p.processor, 512), kResultOk);
    return std::vector<double>(out.Channel(0).begin() + 512, out.Channel(0).end());
  }

  IPtr<host_application> host{new host_application, false};
  IPtr<component_handler> handler{new component_handler, false};
  instance plug;
};

}  // namespace vst3_test
