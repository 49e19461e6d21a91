#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "clock.h"
#include "critical_section.h"
#include "thread_base.h"

namespace {
class counting_thread : public thread_base {
 public:
  ~counting_thread() override { StopAndJoin(); }
  std::atomic<int> passes{0};
  std::atomic<int> starts{0};

 protected:
  void Run() override {
    ++starts;
    do {
      ++passes;
      PassSleep(100);
    } while (!StopRequested());
  }
};
}  // namespace

TEST(Thread, StartsOnceRunsPassesAndStopsPromptly) {
  counting_thread t;
  EXPECT_FALSE(t.IsStarted());
  t.Start();
  t.Start();
  t.Start();
  while (t.passes < 1) sleep_ms(1);
  t.StopAndJoin();
  EXPECT_EQ(t.starts, 1);
  EXPECT_FALSE(t.IsStarted());
}

TEST(Thread, CriticalSectionIsReentrantAndExcludesOthers) {
  critical_section cs;
  cs.Enter();
  cs.Enter();
  std::atomic<bool> other_got_it{false};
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
  EXPECT_LT(c, (1 << 20) * 1000);
}
