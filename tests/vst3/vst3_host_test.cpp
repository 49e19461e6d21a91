// The VST3 bundle driven through the test host: factory, parameters, buses, audio, state,
// MIDI mapping, programs, the editor view's answers and module life. The editor in a host's X11
// window: vst3_editor_x11_test.cpp.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "instrument_writer.h"
#include "vst3_fixture.h"

using namespace vst3_test;

namespace {

// Fundamental of a steady tone in x[from, from + len), by normalised autocorrelation refined
// with a parabola through the peak; 0 when no clear period exists between 40 and 1000 Hz.
double pitch_hz(const std::vector<double>& x, double rate, size_t from, size_t len) {
  // A span that runs past the end of the buffer gives 0 instead of reading beyond it.
  if (from + len > x.size()) return 0;
  const double* s = x.data() + from;
  // Lags in samples for periods from 1000 Hz down to 40 Hz; at 48000 Hz that is 48 to 1200.
  const size_t min_lag = static_cast<size_t>(rate / 1000), max_lag = static_cast<size_t>(rate / 40);
  // At least three of the longest periods are needed; at 48000 Hz that is 3600 samples, and the
  // bend test passes 14400.
  if (len < 3 * max_lag) return 0;
  // Trimmed so that s[i + lag] stays inside the span for every lag up to max_lag + 1: the largest
  // index read is n - 1 + max_lag + 1 = len - 2.
  const size_t n = len - max_lag - 2;
  // One slot past max_lag so that r[k + 1] exists for the parabola at k = max_lag; r[0] stays 0
  // and is never read.
  std::vector<double> r(max_lag + 2, 0.0);
  for (size_t lag = 1; lag <= max_lag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += s[i] * s[i + lag];
      xx += s[i] * s[i];
      yy += s[i + lag] * s[i + lag];
    }
    // Normalised so that a perfect repeat gives 1 whatever the level; a silent window on either
    // side gives 0 rather than dividing by zero.
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }
  // Past the lobe round lag 0, the first peak close to the best: the best alone could be
  // a multiple of the period.
  size_t lag = 1;
  while (lag < max_lag && (lag < min_lag || r[lag + 1] < r[lag])) ++lag;
  // The highest correlation from the end of the first descent up to max_lag, which is the bar the
  // first peak is measured against.
  double best = 0;
  for (size_t k = lag; k <= max_lag; ++k) best = std::max(best, r[k]);
  // A best correlation under 0.5 means no clear period, so no pitch is reported.
  if (best < 0.5) return 0;
  // The first local maximum within 90% of the best wins, so a tone whose double period correlates
  // slightly better still reports its true period.
  for (size_t k = lag + 1; k <= max_lag; ++k) {
    if (r[k] >= 0.9 * best && r[k] >= r[k - 1] && r[k] >= r[k + 1]) {
      // The parabola through the peak and its neighbours gives its vertex offset 0.5(a - c)/(a -
      // 2b + c); with a = 0.9, b = 1.0, c = 0.8 the shift is -0.167, so k = 327 at 48000 Hz reads
      // 48000 / 326.83 ≈ 146.9 Hz.
      const double a = r[k - 1], b = r[k], c = r[k + 1];
      const double den = a - 2 * b + c;
      // A flat top (den 0) leaves the whole-sample lag as it is.
      const double shift = den != 0 ? 0.5 * (a - c) / den : 0;
      return rate / (static_cast<double>(k) + shift);
    }
  }
  // Reached when no lag after the first descent meets both the 90% bar and the local-maximum test.
  return 0;
}

// Interval in cents; a frequency twice the reference gives 1200, and a whole tone gives 200, which
// is what the bend test expects.
double cents(double hz, double reference) { return 1200 * std::log2(hz / reference); }
// Equal temperament with note 69 at 440 Hz; note 50 gives 440 · 2^(-19/12) ≈ 146.83 Hz.
double note_hz(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// The largest absolute sample in [from, min(to, size)); an empty range gives 0.
double peak(const std::vector<double>& x, size_t from, size_t to) {
  double p = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

// Index of the first sample above the threshold; x.size() when none.
size_t first_sound(const std::vector<double>& x, double threshold = 1e-9) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > threshold) return i;
  return x.size();
}

// Every frame written with a plausible sample (the host fills buffers with 1234.5).
bool all_written(const std::vector<double>& x) {
  // The 1234.5 fill is above 100, so any frame the plug-in left untouched fails here, as does NaN
  // or infinity.
  for (double v : x)
    if (!std::isfinite(v) || std::fabs(v) > 100) return false;
  return true;
}


// A host that keeps an instance in a global of its own and leaves by exit(), as scanners and
// crash handlers do: the instance goes during static destruction, after the statics the bundle
// made while creating it (its handler is registered before them, so it runs after them).
struct held_until_exit {
  // Members are destroyed in reverse order, so plug goes before the host context it was
  // initialised with.
  IPtr<host_application> host{new host_application, false};
  instance plug;
};
// Owned by this pointer and deleted only by the exit handler below.
held_until_exit* held = nullptr;

void hold_an_instance_and_exit() {
  // The handler deletes the instance before it removes the environment folder, so the folder is
  // still there while the instance is torn down.
  std::atexit([] {
    delete held;
    remove_environment_folder();
  });
  held = new held_until_exit;
  instance& p = held->plug;
  // Each early exit has its own code (3, 4, 5), so a failed death test shows which step failed;
  // only 0 passes.
  if (!p.Create(factory(), kClassId) || p.component->initialize(held->host) != kResultOk) std::exit(3);
  // The instance's flags are set by hand after each step succeeds, because these steps are made
  // here directly rather than through the fixture's helpers.
  p.initialized = true;
  SpeakerArrangement out = SpeakerArr::kStereo;
  p.processor->setBusArrangements(nullptr, 0, &out, 1);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000};
  if (p.processor->setupProcessing(setup) != kResultOk) std::exit(4);
  p.ActivateDefaultBuses();
  if (p.component->setActive(true) != kResultOk) std::exit(5);
  p.active = true;
  process_buffers buffers(kSample32, 2, 48000);
  IPtr<event_list> events(new event_list, false);
  events->NoteOn(50, 1.0f, 0);
  // A note at offset 0 and one more block, so a voice is sounding when the process exits.
  buffers.Process(p.processor, 512, events);
  buffers.Process(p.processor, 512);
  std::exit(0);  // the bundle stays loaded; the test environment unloads it last
}

}  // namespace

// Under ASan the destruction at exit must read no freed memory, and once the bundle is
// unloaded LeakSanitizer must find nothing it left allocated.
TEST(Vst3ModuleDeathTest, AnInstanceHeldUntilExitIsDestroyedCleanly) {
  ASSERT_NE(factory(), nullptr);
  // The threadsafe style runs the child by re-executing the test binary rather than forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any output; only exit code 0 decides.
  EXPECT_EXIT(hold_an_instance_and_exit(), ::testing::ExitedWithCode(0), "");
}

TEST(Vst3Module, ExportsAndAnotherEntryExitPair) {
  ASSERT_NE(factory(), nullptr);
  // Each name must resolve in the loaded bundle.
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"})
    EXPECT_NE(bundle().Symbol(name), nullptr) << name;

  // A second load of the same file shares the image; its entry/exit pair must leave the
  // first load working.
  void* again = dlopen(module::LibraryPath(VARNIX_VST3_BUNDLE).c_str(), RTLD_LOCAL | RTLD_NOW);
  // dlopen of a library that is already loaded returns the same handle and only raises its count,
  // so this checks that the image is shared.
  ASSERT_EQ(again, bundle().handle());
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(again, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(again, "ModuleExit"));
  ASSERT_TRUE(entry && exit);
  // The second load's entry and exit are run in turn; the checks below then show that the first
  // load's factory still answers and still makes instances.
  EXPECT_TRUE(entry(again));
  EXPECT_TRUE(exit());
  // This drops the count that the second dlopen added, leaving the first load in place.
  EXPECT_EQ(dlclose(again), 0);
  EXPECT_EQ(factory()->countClasses(), 1);
  instance p;
  EXPECT_TRUE(p.Create(factory(), kClassId));
}

TEST(Vst3Factory, FactoryAndClassInfo) {
  IPluginFactory* f = factory();
  ASSERT_NE(f, nullptr);
  auto get = reinterpret_cast<IPluginFactory* (*)()>(bundle().Symbol("GetPluginFactory"));
  // A second call must hand out the same factory object.
  IPluginFactory* second = get();
  EXPECT_EQ(second, f);
  // Releases the reference this second call handed out.
  if (second) second->release();

  PFactoryInfo info{};
  ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Qorvane Bazaars");
  // Only the Unicode flag may be set.
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

  ASSERT_EQ(f->countClasses(), 1);
  PClassInfo c{};
  ASSERT_EQ(f->getClassInfo(0, &c), kResultOk);
  // The class id is compared byte by byte over the whole TUID.
  EXPECT_EQ(std::memcmp(c.cid, kClassId, sizeof(TUID)), 0);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "ZORBIL TANQ Varnix");
  // Index 1 is past the only class.
  EXPECT_NE(f->getClassInfo(1, &c), kResultOk);

  auto f2 = query<IPluginFactory2>(f);
  ASSERT_NE(f2.get(), nullptr);
  PClassInfo2 c2{};
  ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
  EXPECT_EQ(std::memcmp(c2.cid, kClassId, sizeof(TUID)), 0);
  EXPECT_STREQ(c2.category, "Audio Module Class");
  EXPECT_STREQ(c2.name, "ZORBIL TANQ Varnix");
  EXPECT_EQ(c2.classFlags, 2u);
  EXPECT_STREQ(c2.subCategories, "Instrument|Synth");
  EXPECT_STREQ(c2.version, "v1.5.0");
  EXPECT_STREQ(c2.sdkVersion, "VST 3.6.0");

  auto f3 = query<IPluginFactory3>(f);
  ASSERT_NE(f3.get(), nullptr);
  PClassInfoW cw{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(std::memcmp(cw.cid, kClassId, sizeof(TUID)), 0);
  EXPECT_EQ(utf8(cw.name), "ZORBIL TANQ Varnix");
  EXPECT_EQ(cw.classFlags, 2u);
  EXPECT_STREQ(cw.subCategories, "Instrument|Synth");
  EXPECT_EQ(utf8(cw.version), "v1.5.0");
  EXPECT_EQ(utf8(cw.sdkVersion), "VST 3.6.0");

  // Unknown class or interface: nothing is made.
  TUID other = {};
  // Set to a non-null value first, so the check below proves that the factory cleared it on
  // failure.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(f->createInstance(reinterpret_cast<FIDString>(other),
                              reinterpret_cast<FIDString>(IComponent::iid.toTUID()), &obj),
            kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(Vst3Plugin, InitializeOnceAndSingleComponent) {
  // The fixture has already initialised this instance, so a second initialize is refused with
  // kResultFalse.
  EXPECT_EQ(plug.component->initialize(host), kResultFalse);
  TUID cid;
  // No separate controller class: the component itself answers as the controller, as the queries
  // in the lifetime test show.
  EXPECT_EQ(plug.component->getControllerClassId(cid), kNotImplemented);
  EXPECT_NE(plug.units.get(), nullptr);
  EXPECT_NE(plug.midi_mapping.get(), nullptr);
}

TEST_F(Vst3Plugin, ParametersInOrder) {
  ASSERT_EQ(plug.controller->getParameterCount(), kParams);
  struct row {
    int index;
    ParamID id;
    const char* title;
    int32 steps;  // -1: not checked
    int32 flags;
    int32 mask;   // the flag bits compared
    double def;   // < 0: not checked
  };
  // all compares every flag bit; automate compares only kCanAutomate, so other bits are free.
  const int32 all = ~0, automate = ParameterInfo::kCanAutomate;
  // Index and id differ: the preset sits at index 0, so product parameter id k is at index k + 1,
  // and the MIDI parameters follow at 276 to 278.
  const row rows[] = {
      {0, kIdPreset, "Preset", 13, ParameterInfo::kIsProgramChange, all, -1},  // 14 programs
      {1, 0, "Polyphony", -1, automate, automate, -1},
      {3, 2, "Pickup Control", -1, 0, automate, -1},
      {10, 9, "Note Attack", -1, automate, automate, -1},
      {14, 13, "Pitch Bender Interval", -1, automate, automate, -1},
      {275, 274, "PAR 119", -1, 0, automate, -1},
      {276, kIdSustain, "Sustain", 1, 0, automate, -1},
      {277, kIdPitchBend, "Pitch Bend", 0, 0, automate, 0.5},
      {278, kIdModWheel, "Mod Wheel", -1, 0, automate, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.title);
    ParameterInfo info{};
    ASSERT_EQ(plug.controller->getParameterInfo(r.index, info), kResultOk);
    EXPECT_EQ(info.id, r.id);
    EXPECT_EQ(utf8(info.title), r.title);
    if (r.steps >= 0) {
      EXPECT_EQ(info.stepCount, r.steps);
    }
    EXPECT_EQ(info.flags & r.mask, r.flags);
    if (r.def >= 0) {
      EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, r.def);
    }
  }
  // The product parameters keep their indexes as ids, in order.
  for (int32 i = 1; i <= 275; ++i) {
    ParameterInfo info{};
    ASSERT_EQ(plug.controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, static_cast<ParamID>(i - 1));
  }
  // Preset 0 is in place after initialize; the bend sits at its centre.
  EXPECT_DOUBLE_EQ(plug.controller->getParamNormalized(kIdPreset), 0.0);
  EXPECT_DOUBLE_EQ(plug.controller->getParamNormalized(kIdPitchBend), 0.5);
  EXPECT_NEAR(plug.controller->getParamNormalized(kBendInterval), 1.0 / 11, 1e-9);  // 2 on 1..12

  // Past the end: an answer, not an exception into the host.
  ParameterInfo info{};
  tresult past = kResultOk;
  // The call sits inside the macro so that an exception is caught and reported instead of ending
  // the test.
  EXPECT_NO_THROW(past = plug.controller->getParameterInfo(kParams, info));
  EXPECT_NE(past, kResultOk);
}

TEST_F(Vst3Plugin, Buses) {
  IComponent* c = plug.component;
  // An instrument: no audio input, one output, one event input and no event output.
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);

  BusInfo bus{};
  ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
  EXPECT_EQ(utf8(bus.name), "Output 1");
  EXPECT_EQ(bus.mediaType, kAudio);
  EXPECT_EQ(bus.direction, kOutput);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_TRUE(bus.flags & BusInfo::kDefaultActive);

  ASSERT_EQ(c->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
  EXPECT_EQ(utf8(bus.name), "MIDI Input");
  EXPECT_EQ(bus.channelCount, 1);

  // Both an index past the single output bus and an input bus that does not exist are refused.
  EXPECT_NE(c->getBusInfo(kAudio, kOutput, 1, bus), kResultOk);
  EXPECT_NE(c->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
}

TEST_F(Vst3Plugin, BusArrangementsAndSetup) {
  struct arrangement_row {
    const char* what;
    std::vector<SpeakerArrangement> outs;
    tresult expected;
  };
  // Only one output bus exists, so three arrangements are refused.
  const arrangement_row arrangements[] = {
      {"stereo", {SpeakerArr::kStereo}, kResultOk},
      {"mono", {SpeakerArr::kMono}, kResultOk},
      {"three outputs", {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
  };
  for (const auto& r : arrangements) {
    SCOPED_TRACE(r.what);
    std::vector<SpeakerArrangement> outs = r.outs;
    // No inputs are passed, since the plug-in has no audio input bus.
    EXPECT_EQ(plug.processor->setBusArrangements(nullptr, 0, outs.data(), static_cast<int32>(outs.size())),
              r.expected);
    if (r.expected == kResultOk) {
      SpeakerArrangement now = 0;
      EXPECT_EQ(plug.processor->getBusArrangement(kOutput, 0, now), kResultOk);
      EXPECT_EQ(now, outs[0]);
    }
  }

  struct setup_row {
    int32 sample_size;
    tresult expected;
  };
  // The SDK's kSample32 is 0 and kSample64 is 1, so 2 names no sample size.
  for (const setup_row& r : {setup_row{kSample32, kResultOk}, setup_row{kSample64, kResultOk}, setup_row{2, kResultFalse}}) {
    SCOPED_TRACE(r.sample_size);
    ProcessSetup setup{kRealtime, r.sample_size, 512, 48000};
    EXPECT_EQ(plug.processor->setupProcessing(setup), r.expected);
    if (r.expected == kResultOk) {
      EXPECT_EQ(plug.processor->canProcessSampleSize(r.sample_size), kResultOk);
    }
  }
}

TEST_F(Vst3Plugin, NoteSoundsFromItsOffsetOnBothChannelsAlike) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  IPtr<event_list> events(new event_list, false);
  // Offsets count from the start of the block that carries them.
  ASSERT_EQ(out.Process(plug.processor, 512), kResultOk);
  events->NoteOn(40, 1.0f, 300);
  ASSERT_EQ(out.Process(plug.processor, 512, events), kResultOk);
  for (int b = 0; b < 8; ++b) ASSERT_EQ(out.Process(plug.processor, 512), kResultOk);

  const auto& left = out.Channel(0);
  const auto& right = out.Channel(1);
  ASSERT_TRUE(all_written(left) && all_written(right));
  const size_t onset = 512 + 300;
  // Nothing above 1e-9 may come before the onset.
  EXPECT_GE(first_sound(left), onset);
  EXPECT_GT(peak(left, onset, onset + 2048), 1e-3);
  // Exact equality: both channels must match sample for sample.
  EXPECT_EQ(left, right);
}

TEST_F(Vst3Plugin, FloatAndDoublePathsAgree) {
  // Detune off makes both renders deterministic in pitch, so the float and double paths can be
  // compared sample by sample.
  std::vector<double> f32 = RenderNote(plug, kSample32, {{kNoteDetune, 0.0}}, 12);
  plug.Close();
  instance second;
  ASSERT_TRUE(Open(second));
  std::vector<double> f64 = RenderNote(second, kSample64, {{kNoteDetune, 0.0}}, 12);

  ASSERT_EQ(f32.size(), f64.size());
  ASSERT_GT(peak(f64, 0, f64.size()), 1e-3);
  double worst = 0;
  for (size_t i = 0; i < f32.size(); ++i) worst = std::max(worst, std::fabs(f32[i] - f64[i]));
  std::printf("largest float/double difference: %.3g\n", worst);
  // Float rounding over 12 blocks must stay within 1e-6 of the double render.
  EXPECT_LE(worst, 1e-6);
}

TEST_F(Vst3Plugin, FullBendUpRaisesTheNoteByTheInterval) {
  // Preset 0 sets the interval to 2; detune off so the pitch is exact.
  ASSERT_NEAR(plug.controller->getParamNormalized(kBendInterval), 1.0 / 11, 1e-9);
  const int blocks = 36;  // about 0.4 s after the note
  std::vector<double> plain = RenderNote(plug, kSample32, {{kNoteDetune, 0.0}}, blocks);
  plug.Close();
  instance bent;
  ASSERT_TRUE(Open(bent));
  std::vector<double> up = RenderNote(bent, kSample32, {{kNoteDetune, 0.0}, {kIdPitchBend, 1.0}}, blocks);
  EXPECT_DOUBLE_EQ(bent.controller->getParamNormalized(kIdPitchBend), 1.0);

  const double rate = 48000;
  // The window runs from 50 ms to 350 ms (frames 2400 to 16800), well over the 3600 frames that
  // pitch_hz needs.
  const size_t from = static_cast<size_t>(0.05 * rate), len = static_cast<size_t>(0.3 * rate);
  const double f0 = pitch_hz(plain, rate, from, len), f1 = pitch_hz(up, rate, from, len);
  ASSERT_GT(f0, 0);
  ASSERT_GT(f1, 0);
  std::printf("plain %.3f Hz, bent %.3f Hz: %+.2f cents\n", f0, f1, cents(f1, f0));
  // The unbent note must be within 5 cents of 146.83 Hz.
  EXPECT_NEAR(cents(f0, note_hz(50)), 0, 5) << f0 << " Hz";
  // An interval of 2 semitones at full bend is 200 cents.
  EXPECT_NEAR(cents(f1, f0), 200, 3) << f0 << " Hz -> " << f1 << " Hz";
}

TEST_F(Vst3Plugin, StateRoundTripAndShortStreams) {
  Start(plug);
  tresult r = kResultFalse;
  const std::vector<char> s0 = state_of(plug.controller, &r);
  ASSERT_EQ(r, kResultOk);
  // 275 doubles take 2200 bytes, and the 4-byte bypass flag makes 2204.
  ASSERT_EQ(s0.size(), 2204u);
  // 275 plain values, then the bypass flag.
  double polyphony = 0, interval = 0;
  int32 bypass = -1;
  std::memcpy(&polyphony, s0.data(), sizeof polyphony);
  // Each id's plain value is stored at byte 8 × id.
  std::memcpy(&interval, s0.data() + 8 * kBendInterval, sizeof interval);
  std::memcpy(&bypass, s0.data() + 2200, sizeof bypass);
  // A plain 6 on the 1..64 range is the normalised (6 - 1)/63 = 5/63 that
  // HostPresetChangeSelectsThePreset expects for preset 0.
  EXPECT_EQ(polyphony, 6);  // preset 0
  EXPECT_EQ(interval, 2);
  EXPECT_EQ(bypass, 0);
  const std::vector<double> v0 = Normalized(plug);

  // The same bytes back change nothing.
  IPtr<memory_stream> same(new memory_stream(s0), false);
  EXPECT_EQ(plug.controller->setState(same), kResultOk);
  EXPECT_EQ(Normalized(plug), v0);
  EXPECT_EQ(state_of(plug.controller), s0);

  // Changed through the host, then restored.
  process_buffers out(kSample32, 2, 48000);
  IPtr<parameter_changes> changes(new parameter_changes, false);
  changes->Add(1, 0.9);  // Volume Control 90
  changes->Add(kNoteDetune, 0.0);
  ASSERT_EQ(out.Process(plug.processor, 256, nullptr, changes), kResultOk);
  // The controller reflects the processor's change as soon as the block returns.
  EXPECT_NEAR(plug.controller->getParamNormalized(1), 0.9, 1e-9);
  const std::vector<char> s1 = state_of(plug.controller);
  ASSERT_EQ(s1.size(), s0.size());
  EXPECT_NE(s1, s0);
  IPtr<memory_stream> back(new memory_stream(s0), false);
  EXPECT_EQ(plug.controller->setState(back), kResultOk);
  EXPECT_EQ(Normalized(plug), v0);
  EXPECT_EQ(state_of(plug.controller), s0);

  // A cut state is refused whole.
  for (size_t length : {size_t{0}, size_t{100}, size_t{2200}}) {
    SCOPED_TRACE(length);
    IPtr<memory_stream> cut(new memory_stream(std::vector<char>(s1.begin(), s1.begin() + static_cast<long>(length))),
                            false);
    // A refused state is not applied even in part: the values and the saved bytes stay those of
    // s0.
    EXPECT_EQ(plug.controller->setState(cut), kResultFalse);
    EXPECT_EQ(Normalized(plug), v0);
    EXPECT_EQ(state_of(plug.controller), s0);
  }

  // A stream that takes less than the state fails the save.
  for (size_t limit : {size_t{0}, size_t{100}, size_t{2203}}) {
    SCOPED_TRACE(limit);
    IPtr<memory_stream> small(new memory_stream, false);
    small->write_limit = limit;
    EXPECT_EQ(plug.controller->getState(small), kResultFalse);
  }
}

TEST_F(Vst3Plugin, HostPresetChangeSelectsThePreset) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  struct row {
    int preset;
    double polyphony;  // normalised, 1..64
    double interval;   // normalised, 1..12
  };
  // Preset 2 gives 64 voices and an interval of 1, preset 1 gives 1 voice and 2, and preset 0
  // gives 6 voices and 2, all read through the normalised ranges noted in the row.
  for (const row& r : {row{2, 1.0, 0.0}, row{1, 0.0, 1.0 / 11}, row{0, 5.0 / 63, 1.0 / 11}}) {
    SCOPED_TRACE(r.preset);
    IPtr<parameter_changes> changes(new parameter_changes, false);
    // With 13 steps, program i is i/13.
    changes->Add(kIdPreset, r.preset / 13.0);
    ASSERT_EQ(out.Process(plug.processor, 256, nullptr, changes), kResultOk);
    EXPECT_NEAR(plug.controller->getParamNormalized(kIdPreset), r.preset / 13.0, 1e-9);
    EXPECT_NEAR(plug.controller->getParamNormalized(0), r.polyphony, 1e-9);
    EXPECT_NEAR(plug.controller->getParamNormalized(kBendInterval), r.interval, 1e-9);
  }
}

TEST_F(Vst3Plugin, MidiControllerAssignments) {
  struct row {
    int32 bus;
    int16 channel;
    CtrlNumber controller;
    tresult expected;
    ParamID id;
  };
  // Bus 1 does not exist, and controller 2 is not in the factory map; both are refused.
  const row rows[] = {
      {0, 0, kCtrlSustainOnOff, kResultOk, kIdSustain},
      {0, 0, Vst::kPitchBend, kResultOk, kIdPitchBend},
      {0, 0, kCtrlModWheel, kResultOk, kIdModWheel},
      {0, 0, 14, kResultOk, 9},  // factory map: Note Attack
      {0, 0, 2, kResultFalse, 0},
      {1, 0, kCtrlSustainOnOff, kResultFalse, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "bus " << r.bus << " controller " << r.controller);
    // Preset to an id that nothing uses, so a success that left it unwritten would show.
    ParamID id = 0xFFFFFFFF;
    EXPECT_EQ(plug.midi_mapping->getMidiControllerAssignment(r.bus, r.channel, r.controller, id), r.expected);
    if (r.expected == kResultOk) {
      EXPECT_EQ(id, r.id);
    }
  }
}

TEST_F(Vst3Plugin, UnitsAndPrograms) {
  IUnitInfo* u = plug.units;
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->getUnitCount(), 1);
  UnitInfo unit{};
  ASSERT_EQ(u->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
  EXPECT_EQ(utf8(unit.name), "Root Unit");
  EXPECT_EQ(unit.programListId, static_cast<ProgramListID>(kIdPreset));

  ASSERT_EQ(u->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(u->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, static_cast<ProgramListID>(kIdPreset));
  EXPECT_EQ(utf8(list.name), "Factory Presets");
  EXPECT_EQ(list.programCount, 14);

  struct row {
    int32 program;
    const char* name;
  };
  // Program 13 is the custom one, and 14 is past the list yet still answered with an empty name.
  for (const row& r : {row{0, "[00] STRONG FLAVOUR"}, row{12, "[12] DARK EARL"}, row{13, "<CUSTOM PRESET>"},
                       row{14, ""}}) {
    SCOPED_TRACE(r.program);
    String128 name;
    // Prefilled with '?' so that an answer which writes no terminator or text shows up.
    std::fill(std::begin(name), std::end(name), char16('?'));
    EXPECT_EQ(u->getProgramName(kIdPreset, r.program, name), kResultOk);
    EXPECT_EQ(utf8(name), r.name);
  }
}

TEST_F(Vst3Plugin, BlocksLongerThanTheLimitAndProcessBeforeSetup) {
  // Before setupProcessing: whatever it answers, it answers without crashing, and a block it
  // calls done is written.
  {
    instance early;
    ASSERT_TRUE(Open(early));
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    early.processor->setBusArrangements(nullptr, 0, &stereo, 1);
    early.ActivateDefaultBuses();
    early.component->setActive(true);
    early.active = true;
    process_buffers out(kSample32, 2, 48000);
    IPtr<event_list> events(new event_list, false);
    events->NoteOn(40, 1.0f, 10);
    // The output is checked only when the block is reported done.
    if (out.Process(early.processor, 512, events) == kResultOk) {
      EXPECT_TRUE(all_written(out.Channel(0)));
      EXPECT_TRUE(all_written(out.Channel(1)));
    }
  }

  for (int32 size : {int32{kSample32}, int32{kSample64}}) {
    SCOPED_TRACE(size);
    instance p;
    ASSERT_TRUE(Open(p));
    // Set up for blocks of at most 256 frames, so the 1000-frame block below is nearly four times
    // the limit.
    Start(p, size, 256);
    process_buffers out(size, 2, 48000);
    IPtr<event_list> events(new event_list, false);
    events->NoteOn(40, 1.0f, 600);
    // Nearly four times the limit: rendered block by block or left silent, but every frame written.
    ASSERT_EQ(out.Process(p.processor, 1000, events), kResultOk);
    EXPECT_TRUE(all_written(out.Channel(0)));
    // The note at offset 600 must not sound earlier, even when the block is split.
    EXPECT_GE(first_sound(out.Channel(0)), 600u);
    // The instance plays on in blocks it was set up for.
    IPtr<event_list> next(new event_list, false);
    next->NoteOn(52, 1.0f, 0);
    for (int b = 0; b < 8; ++b) ASSERT_EQ(out.Process(p.processor, 256, b == 0 ? next.get() : nullptr), kResultOk);
    EXPECT_TRUE(all_written(out.Channel(0)));
    // From frame 1000 on, the second note must be heard.
    EXPECT_GT(peak(out.Channel(0), 1000, out.Frames()), 1e-3);
  }
}

TEST_F(Vst3Plugin, EditorViewAnswers) {
  IPtr<IPlugView> view(plug.controller->createView("editor"), false);
  ASSERT_NE(view.get(), nullptr);
  IPtr<IPlugView> none(plug.controller->createView("other"), false);
  EXPECT_EQ(none.get(), nullptr);
  // Only the X11 embedding is offered.
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  // The editor is 1250 by 550.
  EXPECT_EQ(size.right, 1250);
  EXPECT_EQ(size.bottom, 550);
}

TEST(Vst3Lifetime, TerminateAndReleaseDropEveryReference) {
  ASSERT_NE(factory(), nullptr);
  IPtr<host_application> host(new host_application, false);
  IPtr<component_handler> handler(new component_handler, false);
  void* obj = nullptr;
  ASSERT_EQ(factory()->createInstance(reinterpret_cast<FIDString>(kClassId),
                                      reinterpret_cast<FIDString>(IComponent::iid.toTUID()), &obj),
            kResultOk);
  auto* component = static_cast<IComponent*>(obj);
  ASSERT_NE(component, nullptr);
  ASSERT_EQ(component->initialize(host), kResultOk);
  {
    // Scoped so that both query references are released before terminate.
    auto controller = query<IEditController>(component);
    ASSERT_NE(controller.get(), nullptr);
    EXPECT_EQ(controller->setComponentHandler(handler), kResultOk);
    auto processor = query<IAudioProcessor>(component);
    ASSERT_NE(processor.get(), nullptr);
  }
  EXPECT_EQ(component->terminate(), kResultOk);
  // A count of 1 is the test's own reference, so terminate has dropped every reference the
  // instance held.
  EXPECT_EQ(host->refs.value(), 1u) << "the host context outlives terminate";
  // A count of 0 means this was the last reference, so the instance is gone.
  EXPECT_EQ(component->release(), 0u);
  // Only the test's reference to the handler remains once the instance is gone.
  EXPECT_EQ(handler->refs.value(), 1u) << "the component handler outlives the instance";
}
