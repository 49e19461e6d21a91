// Destroying an idle instance: the worker sleeps between its passes (100 ms when no song
// plays) and the destroy must cut that sleep short, then free the editor. Each iteration
// creates an instance, lets its worker fall asleep and times the destroy alone.
//
//   varnix-destroy-bench [--benchmark_...]
// The goal is under 900 ms in every build, sanitizer builds included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bench_scratch.h"
#include "varnix.h"

namespace {

void BM_DestroyIdleInstance(benchmark::State& state) {
  scratch_setup setup(state.range(0) != 0, true);
  for (auto _ : state) {
    std::unique_ptr<varnix> plug(MakePlug(varnix_instance_info()));
    if (!plug) {
      state.SkipWithError("the instance could not be made");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the worker sleeps in its pass
    const auto t0 = std::chrono::steady_clock::now();
    plug.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_DestroyIdleInstance)->ArgName("with_data")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
