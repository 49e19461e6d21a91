// Cost of the render per voice and frame, against the plainest cubic read of one record.
// Both figures are meant to be read from the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "render_kernels.h"
#include "test_engine.h"

namespace df = data_format;

namespace {

constexpr double kRate = 48000;
constexpr int kBlock = 512;
// 2 s records outlast the timed run of each repetition, so no voice runs off its recording.
constexpr int kRecordSeconds = 2;
constexpr int kTimedBlocks = 160;  // 1.7 s

// Ramp content writes fast; the render's cost does not depend on what the samples hold.
// Only what these notes read: pickups 1 and 5, the two damping records of full force and
// the harmonics, about 1.2 GB.
instrument_spec bench_instrument() {
  instrument_spec kit;
  kit.kind = instrument_spec::content::ramp;
  kit.frets = df::kFrets;
  kit.sample_count = kRecordSeconds * static_cast<int>(df::kRecordingRate);
  kit.roles = instrument_spec::filled(false);
  for (int r = 0; r < df::kRecordsPerPosition; ++r) {
    const int slot = df::kRecordRoles[r].slot;
    kit.roles[r] = slot == 0 || slot == 1 || slot == 68 || slot == 69 || slot == 16 || slot == 19 || slot == 71 ||
                   slot == 74 || slot == 82;
  }
  return kit;
}

struct loaded_instrument {
  instrument_folder folder{bench_instrument()};
  test_engine engine{folder.path()};
  loaded_instrument() { engine.LoadInstrumentIndex(); }
};

std::unique_ptr<loaded_instrument> instrument;

loaded_instrument& get_instrument() {
  if (!instrument) instrument = std::make_unique<loaded_instrument>();
  return *instrument;
}

// CPU time of this thread: on a machine busy with other work it counts only this thread's
// own running, where the wall clock also counts the waits.
double thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

bool sounding(const vandril& e, int note, bool muted) {
  for (const engine_voice& v : e.voices)
    if (v.note == note && v.active && (v.muted != 0) == muted) return true;
  return false;
}

// Every mapped note open and muted, interleaved so chords mix both; a note-on takes the
// next pair that is not sounding.
struct note_cycle {
  std::vector<std::pair<int, bool>> pairs;
  size_t next = 0;
  note_cycle() {
    for (int i = 0; i < 54; ++i) {
      const int note = df::kFirstMappedNote + (i * 23) % 54;
      pairs.push_back({note, false});
      if (i % 2 == 0) pairs.push_back({note, true});
    }
  }
  void Start(vandril& e, int velocity) {
    for (size_t tries = 0; tries < pairs.size(); ++tries) {
      auto [note, muted] = pairs[next];
      next = (next + 1) % pairs.size();
      if (sounding(e, note, muted)) continue;
      e.cc64_mute = muted;
      IMidiMsg m(0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
      e.ProcessNoteMsg(&m, false);
      e.cc64_mute = false;
      return;
    }
  }
};

void BM_RenderBlock(benchmark::State& state) {
  vandril& e = get_instrument().engine;
  e.sample_rate = kRate;
  e.sample_period = 1 / kRate;
  e.polyphony = 64;
  e.detune = 10;
  e.mod_last_notes = 5;  // every note follows the wheels: the dearer case
  e.bend_last_notes = 5;
  e.format_kind = 5;  // plain MIDI bends, as the standalone takes them
  e.ResetVoices();

  std::vector<double> left(kBlock), right(kBlock);
  double* outs[2] = {left.data(), right.data()};
  e.RenderBlock(nullptr, outs, kBlock);  // retires the last repetition's voices

  note_cycle notes;
  for (int i = 0; i < vandril::kVoices; ++i) notes.Start(e, 100 + i % 28);
  if (e.voices_in_use != vandril::kVoices) {
    state.SkipWithError("could not start 66 voices");
    return;
  }

  int64_t voice_frames = 0, block = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = thread_cpu_ns();
  for (auto _ : state) {
    // Refill before the block, as a player would keep the instrument busy.
    for (int tries = 0; e.voices_in_use < vandril::kVoices && tries < vandril::kVoices; ++tries)
      notes.Start(e, 100 + block % 28);
    const double phase = 2 * std::numbers::pi * block / 97.0;
    IMidiMsg wheel(0, 0xB0, 1, static_cast<uint8_t>(63.5 + 63.5 * std::sin(phase)));
    const int b = static_cast<int>(8192 + 8191 * std::sin(phase * 1.7));
    IMidiMsg bend(0, 0xE0, static_cast<uint8_t>(b & 0x7F), static_cast<uint8_t>(b >> 7));
    e.HandleMidiMsg(&wheel);
    e.HandleMidiMsg(&bend);
    voice_frames += int64_t{kBlock} * e.voices_in_use;
    e.RenderBlock(nullptr, outs, kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
    ++block;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double cpu_ns = thread_cpu_ns() - cpu0;
  for (const engine_voice& v : e.voices)
    if (v.pos[0] >= kRecordSeconds * df::kRecordingRate - 300) state.SkipWithError("a voice reached its end");
  state.counters["ns_per_voice_frame"] = ns / static_cast<double>(voice_frames);
  state.counters["cpu_ns_per_voice_frame"] = cpu_ns / static_cast<double>(voice_frames);
  state.counters["voices"] = static_cast<double>(voice_frames) / (static_cast<double>(block) * kBlock);
  // Which build of the render's loops ran: 1 for AVX2, 0 for the portable one
  // (VARNIX_PORTABLE_RENDER=1 picks it on any processor).
  state.counters["avx2"] = render_kernels::wide() ? 1 : 0;
}
BENCHMARK(BM_RenderBlock)->Iterations(kTimedBlocks)->Repetitions(10)->ReportAggregatesOnly(true);

// The floor: per voice, one float record read by a four-tap Catmull-Rom cubic at a fractional
// step, summed into the block.
void BM_InterpolationFloor(benchmark::State& state) {
  constexpr int kVoices = vandril::kVoices;
  const size_t length = kRecordSeconds * static_cast<size_t>(df::kRecordingRate);
  std::vector<std::unique_ptr<float[]>> records(kVoices);
  std::vector<double> pos(kVoices), step(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    records[v] = std::make_unique<float[]>(length);
    const double w = 2 * std::numbers::pi * (80.0 + 17 * v) / df::kRecordingRate;
    for (size_t k = 0; k < length; ++k) records[v][k] = static_cast<float>(0.5 * std::sin(w * k));
    pos[v] = 37.0 * v;
    step[v] = df::kRecordingRate / kRate * std::exp2((v % 13 - 6) / 1200.0);
  }
  const double limit = static_cast<double>(length - 4);

  std::vector<double> out(kBlock);
  int64_t voice_frames = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = thread_cpu_ns();
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0);
    for (int v = 0; v < kVoices; ++v) {
      const float* d = records[v].get();
      double p = pos[v];
      const double s = step[v];
      for (int i = 0; i < kBlock; ++i) {
        const int k = static_cast<int>(p);
        const double x = p - k, x2 = x * x, x3 = x2 * x;
        out[i] += (x2 - x3 / 2 - x / 2) * d[k] + (1.5 * x3 - 2.5 * x2 + 1) * d[k + 1] +
                  (2 * x2 - 1.5 * x3 + x / 2) * d[k + 2] + (x3 / 2 - x2 / 2) * d[k + 3];
        p += s;
        if (p >= limit) p -= limit;
      }
      pos[v] = p;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    voice_frames += int64_t{kBlock} * kVoices;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double cpu_ns = thread_cpu_ns() - cpu0;
  state.counters["ns_per_voice_frame"] = ns / static_cast<double>(voice_frames);
  state.counters["cpu_ns_per_voice_frame"] = cpu_ns / static_cast<double>(voice_frames);
}
BENCHMARK(BM_InterpolationFloor)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  instrument.reset();  // the engine, then the instrument's temp folder
  benchmark::Shutdown();
  return 0;
}
