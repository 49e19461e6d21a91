// The worker thread: started once, stopped promptly, the meter decay and the host transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "IPlugBase.h"
#include "IvandrilMeterControl.h"
#include "thread_peek_meter.h"

namespace {

int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A joined thread can stay listed for a moment while the kernel ends it: the count once it has
// held for 100 ms (or after 10 s).
int settled_thread_count() {
  int last = thread_count();
  for (int stable = 0, tries = 0; stable < 10 && tries < 1000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int now = thread_count();
    stable = now == last ? stable + 1 : 0;
    last = now;
  }
  return last;
}

// A host whose transport the test sets; it counts the hooks the worker calls.
class transport_host : public IPlugBase {
 public:
  transport_host() : IPlugBase(0) {}
  void GetTime(ITimeInfo* info) override { info->mTransportIsRunning = running; }
  void OnHostTransportStarted() override { hooks += 'S'; }
  void OnHostTransportStopped() override { hooks += 's'; }
  int PresetIdxFromNormalized(double) override { return 0; }
  int GetMidiLearnParamBase() override { return 0; }
  bool IsMidiLearnActive() override { return false; }
  bool AcceptParamChange(int, double) override { return true; }
  void CloseOverlays() override {}
  bool running = false;
  std::string hooks;
};

}  // namespace

TEST(Worker, ThreeStartsFromThreeThreadsMakeOneThread) {
  thread_peek_meter worker(nullptr);
  std::thread([] {}).join();  // a sanitizer's helper thread, if any, exists from here on
  const int before = settled_thread_count();
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) callers.emplace_back([&] { worker.Start(); });
  for (auto& t : callers) t.join();
  worker.Start();
  EXPECT_TRUE(worker.IsStarted());
  EXPECT_EQ(settled_thread_count(), before + 1);
  worker.StopAndJoin();
  EXPECT_FALSE(worker.IsStarted());
  EXPECT_EQ(settled_thread_count(), before);
}

TEST(Worker, AnIdleWorkerStopsWithoutWaitingOutItsSleep) {
  using clock = std::chrono::steady_clock;
  // The quickest of three: load can only lengthen a stop, and waiting out the sleep takes 80 ms.
  long long quickest = 1000;
  for (int i = 0; i < 3; ++i) {
    auto worker = std::make_unique<thread_peek_meter>(nullptr);
    worker->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into its 100 ms sleep
    const auto t0 = clock::now();
    worker.reset();
    quickest = std::min<long long>(quickest, std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count());
  }
  EXPECT_LT(quickest, 80);
}

TEST(Worker, MeterFallsFromAPeakThenAlternatesAroundZero) {
  transport_host host;
  IvandrilMeterControl meter(&host, 0, 0, IBitmap(), IBitmap());
  thread_peek_meter worker(nullptr);
  worker.meter_control = &meter;

  worker.target_level = 1.0;
  worker.RunPass();
  EXPECT_EQ(worker.shown_level, 1.0);
  EXPECT_EQ(meter.GetLevel(), 85);
  worker.target_level = 0.0;
  for (int pass = 1; pass <= 66; ++pass) {
    worker.RunPass();
    ASSERT_NEAR(worker.shown_level, 1.0 - 0.015 * pass, 1e-9) << "pass " << pass;
  }
  EXPECT_GT(worker.shown_level, 0);
  worker.RunPass();  // the 67th: just below 0
  EXPECT_NEAR(worker.shown_level, -0.005, 1e-9);
  const double after[] = {0, -0.015, 0, -0.015, 0};
  for (double want : after) {
    worker.RunPass();
    EXPECT_NEAR(worker.shown_level, want, 1e-12);
    EXPECT_EQ(meter.GetLevel(), 0);  // nothing lit for either
  }

  // A constant target alternates between itself and 0.015 less.
  worker.target_level = 0.5;
  const double constant[] = {0.5, 0.485, 0.5, 0.485};
  for (double want : constant) {
    worker.RunPass();
    EXPECT_NEAR(worker.shown_level, want, 1e-12);
  }
}

TEST(Worker, WithoutAMeterNeitherMeterNorTransportRuns) {
  transport_host host;
  thread_peek_meter worker(nullptr);
  worker.target_level = 1.0;
  host.running = true;
  worker.RunPass();
  EXPECT_EQ(worker.shown_level, 0);
  EXPECT_EQ(host.hooks, "");
  // A meter that belongs to no plug-in lets the meter run but not the transport.
  IvandrilMeterControl orphan(nullptr, 0, 0, IBitmap(), IBitmap());
  worker.meter_control = &orphan;
  EXPECT_EQ(worker.RunPass(), 100);
  EXPECT_EQ(worker.shown_level, 1.0);
  EXPECT_EQ(host.hooks, "");
}

TEST(Worker, TransportEdgesGiveOneStartHookAndFiveStopHooks) {
  // One letter per pass: R transport running, - stopped. Hooks: S started, s stopped.
  struct row {
    const char* passes;
    const char* hooks;
  } rows[] = {
      {"RRR--------", "Ssssss"},
      {"--------", ""},             // never ran: a standalone program never gets a hook
      {"RR--RR---", "SssSsss"},     // stopped and started again within five passes
      {"R-R-R", "SsSsS"},
      {"RRRRRRRRRRRRR", "S"},       // running on: no further hook
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.passes);
    transport_host host;
    IvandrilMeterControl meter(&host, 0, 0, IBitmap(), IBitmap());
    thread_peek_meter worker(nullptr);
    worker.meter_control = &meter;
    for (const char* p = r.passes; *p; ++p) {
      host.running = *p == 'R';
      worker.RunPass();
    }
    EXPECT_EQ(host.hooks, r.hooks);
  }
}
