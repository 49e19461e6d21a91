// Creating an instance with the instrument present, against a plain read of the same data files
// (what `cat` of the data folder costs), each pair taken back to back in the same run with a
// warm page cache.
//
//   varnix-load-bench [--benchmark_...]
// The folder comes from VARNIX_LOAD_BENCH_DATA (a data folder ending with '/', for example one
// tools/make-instrument --demo wrote); without it the demo instrument is written to a
// temporary folder first (about 1.4 GB) and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "test_engine.h"

namespace df = data_format;

namespace {

using clock_type = std::chrono::steady_clock;

struct bench_data {
  std::unique_ptr<instrument_folder> written;  // only when no folder was given
  std::string folder;
};

std::unique_ptr<bench_data> data;

const std::string& data_folder() {
  if (!data) {
    data = std::make_unique<bench_data>();
    if (const char* given = std::getenv("VARNIX_LOAD_BENCH_DATA"); given && *given) {
      data->folder = given;
      if (data->folder.back() != '/') data->folder += '/';
    } else {
      data->written = std::make_unique<instrument_folder>(demo_instrument_spec(1.0));
      data->folder = data->written->path();
    }
  }
  return data->folder;
}

// The nine files the data-present test looks for.
std::vector<std::string> data_files(const std::string& folder) {
  std::vector<std::string> files;
  for (int n = 0; n <= df::kStrings; ++n) files.push_back(data_file(folder, n));
  files.push_back(folder + df::kVersionMarker);
  return files;
}

// What `cat` does: each file in turn through one 128 KiB buffer. Returns the bytes read.
int64_t plain_read(const std::vector<std::string>& files) {
  static std::vector<char> buffer(128 * 1024);
  int64_t total = 0;
  for (const std::string& f : files) {
    const int fd = open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    close(fd);
  }
  return total;
}

// Resident set of the process in bytes.
int64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes of sample arrays the bank holds.
int64_t loaded_sample_bytes() {
  shared_sample_bank& bank = process_bank();
  if (!bank.Loaded()) return 0;
  int64_t total = 0;
  for (int i = 0; i < bank.instrument_count; ++i)
    for (const auto& string : bank.sample_bank[i].blocks)
      for (const position_block& block : string)
        for (const sample_record& r : block.records)
          if (r.data) total += 4 * int64_t{r.loaded_count};
  return total;
}

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Each iteration: a plain read of the nine files, then one instance created (engine and the
// instrument load of its constructor path) and destroyed again (not timed), so every creation
// reads the whole bank as the first instance of a process does.
void BM_CreationAgainstPlainRead(benchmark::State& state) {
  const std::string& folder = data_folder();
  const std::vector<std::string> files = data_files(folder);
  plain_read(files);  // warm the cache
  plain_read(files);

  double read_s = 0, create_s = 0, ratio_sum = 0;
  int64_t bytes = 0, loaded = 0, resident = 0;
  int pairs = 0;
  for (auto _ : state) {
    auto t0 = clock_type::now();
    bytes = plain_read(files);
    const double r = seconds_since(t0);

    const int64_t resident_before = resident_bytes();
    t0 = clock_type::now();
    auto engine = std::make_unique<test_engine>(folder);
    engine->LoadInstrumentIndex();
    const double c = seconds_since(t0);
    state.PauseTiming();
    loaded = loaded_sample_bytes();
    resident = resident_bytes() - resident_before;
    if (engine->FindLastFret() != df::kFrets - 1) state.SkipWithError("the instrument did not load");
    engine.reset();  // the last instance frees the bank
    state.ResumeTiming();

    read_s += r;
    create_s += c;
    ratio_sum += c / r;
    ++pairs;
    state.SetIterationTime(c);
  }
  if (pairs == 0) return;
  state.counters["plain_read_s"] = read_s / pairs;
  state.counters["create_s"] = create_s / pairs;
  state.counters["create_over_read"] = ratio_sum / pairs;
  state.counters["files_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["loaded_MB"] = static_cast<double>(loaded) / 1e6;
  state.counters["resident_growth_MB"] = static_cast<double>(resident) / 1e6;
}
BENCHMARK(BM_CreationAgainstPlainRead)
    ->Iterations(3)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  data.reset();  // a demo written here goes with its temp folder
  benchmark::Shutdown();
  return 0;
}
