/*
 * Exercises the worker-thread base, the reentrant lock and the millisecond clock. counting_thread
 * counts its starts and passes in Run, sleeping between passes with PassSleep until StopRequested
 * turns true. Each thread test starts it, waits for the first pass, then stops and joins it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "clock.h"
#include "critical_section.h"
#include "thread_base.h"

namespace {
class counting_thread : public thread_base {
 public:
  explicit counting_thread(int sleep_ms = 100) : sleep_ms(sleep_ms) {}
  // Stopping and joining here means a test that leaves early through a failed assertion still ends
  // its thread before the counters go.
  ~counting_thread() override { StopAndJoin(); }
  std::atomic<int> passes{0};
  std::atomic<int> starts{0};

 protected:
  void Run() override {
    ++starts;
    do {
      ++passes;
      PassSleep(sleep_ms);
    } while (!StopRequested());
  }

 private:
  const int sleep_ms;
};
}  // namespace

TEST(Thread, StartsOnceRunsPassesAndStopsPromptly) {
  counting_thread t;
  EXPECT_FALSE(t.IsStarted());
  t.Start();
  // Start on a thread already started must not launch Run again, so starts stays 1.
  t.Start();
  t.Start();
  while (t.passes < 1) sleep_ms(1);
  t.StopAndJoin();
  EXPECT_EQ(t.starts, 1);
  EXPECT_FALSE(t.IsStarted());
}

// A stop cuts the sleep between passes short: a thread asleep for an hour stops at once, and
// a regression fails here instead of waiting the hour out.
TEST(Thread, AStopCutsALongSleepShort) {
  counting_thread t(3600 * 1000);
  t.Start();
  while (t.passes < 1) sleep_ms(1);
  // The stop runs on a thread of its own so this one can give up after 60 seconds instead of
  // blocking in StopAndJoin.
  auto stop = std::async(std::launch::async, [&] { t.StopAndJoin(); });
  if (stop.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "the stop waits out the sleep\n");
    std::abort();  // the future would wait the hour out
  }
  EXPECT_EQ(t.passes, 1);
  EXPECT_FALSE(t.IsStarted());
}

TEST(Thread, CriticalSectionIsReentrantAndExcludesOthers) {
  critical_section cs;
  cs.Enter();
  cs.Enter();
  std::atomic<bool> other_got_it{false};
  // TryEnter from another thread fails while this thread holds the section twice; only after both
  // Leave calls does a new thread get it.
  std::thread other([&] { other_got_it = cs.TryEnter(); if (other_got_it) cs.Leave(); });
  other.join();
  EXPECT_FALSE(other_got_it);
  cs.Leave();
  cs.Leave();
  std::thread again([&] { other_got_it = cs.TryEnter(); if (other_got_it) cs.Leave(); });
  again.join();
  EXPECT_TRUE(other_got_it);
}

TEST(Clock, MillisecondClockFollowsTheFormula) {
  int32_t c = clock_ms_now();
  EXPECT_GE(c, 0);
  // Bounds the value to [0, 2^20 × 1000), so it fits a signed 32-bit integer.
  EXPECT_LT(c, (1 << 20) * 1000);
}
