// Whether a thread has run process for an instance is known exactly: whatever other instances
// that thread processed for, living or ended, and whatever instance once lived at the same address.
#include "process_threads.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

template <class F>
void on_a_new_thread(F&& f) {
  std::thread(std::forward<F>(f)).join();
}

}  // namespace

// A thread that processed for an instance keeps withholding for it after processing for 300
// other instances, which have ended or still live; one that processed only for a few of those
// others still knows it never ran the first.
TEST(ProcessThreads, AThreadThatProcessedForAnInstanceIsKnownAfterManyOthers) {
  for (bool others_end : {true, false}) {
    SCOPED_TRACE(others_end ? "the others ended" : "the others live");
    process_threads first;
    std::vector<std::unique_ptr<process_threads>> others;
    for (int i = 0; i < 300; ++i) others.push_back(std::make_unique<process_threads>());
    bool first_known = false, first_unknown_elsewhere = true, others_known = true;
    on_a_new_thread([&] {
      first.Note();
      for (auto& o : others) {
        o->Note();
        others_known &= o->HasRun();
        if (others_end) o.reset();
      }
      first_known = first.HasRun();
    });
    on_a_new_thread([&] {
      for (int i = 0; i < 10; ++i)
        if (others[i]) others[i]->Note();
      first_unknown_elsewhere = !first.HasRun();
    });
    EXPECT_TRUE(first_known);
    EXPECT_TRUE(others_known);
    EXPECT_TRUE(first_unknown_elsewhere) << "a thread that never processed for it is taken to have";
    EXPECT_FALSE(first.HasRun()) << "the test's own thread never processed";
  }
}

// A thread that processed for 300 instances that have all ended knows that it never ran a new
// one, even one built where an ended one lived, until it does.
TEST(ProcessThreads, AThreadKnowsANewInstanceEvenAtAnEndedOnesAddress) {
  std::optional<process_threads> slot;
  bool before = true, after = false;
  on_a_new_thread([&] {
    for (int i = 0; i < 300; ++i) {
      slot.emplace();
      slot->Note();
      slot.reset();
    }
    slot.emplace();
    before = slot->HasRun();
    slot->Note();
    after = slot->HasRun();
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

// A thread that processed for more living instances than it can record (an offline bounce of a
// large session on the host's user-interface thread) still knows an instance made afterwards as
// one it never processed for, while the others live and after they have ended, whatever it loses
// later: an instance processed only on another thread, and the instances made between two of its
// losses, stay unknown to it. So it does when those instances found no room in the table of
// living instances either.
TEST(ProcessThreads, AThreadThatOverflowedStillKnowsInstancesItNeverProcessed) {
  for (bool beyond_the_table : {false, true}) {
    SCOPED_TRACE(beyond_the_table ? "instances beyond the table of living ones" : "instances in the table");
    // Instances that fill the table of living ones, so that the next ones find no slot.
    std::vector<std::unique_ptr<process_threads>> fillers;
    if (beyond_the_table)
      for (int i = 0; i < 4100; ++i) fillers.push_back(std::make_unique<process_threads>());
    std::vector<std::unique_ptr<process_threads>> processed;
    for (int i = 0; i < 129; ++i) processed.push_back(std::make_unique<process_threads>());
    on_a_new_thread([&] {
      for (auto& p : processed) p->Note();
      bool all_known = true;
      for (auto& p : processed) all_known &= p->HasRun();
      EXPECT_TRUE(all_known) << "an instance it processed for is taken to be one it never did";

      process_threads later;
      EXPECT_FALSE(later.HasRun()) << "while the 129 live";
      // An instance that runs on an audio thread only, then 50 that run nowhere, then one more
      // that this thread processes for and loses too.
      process_threads elsewhere;
      bool known_where_it_ran = false;
      on_a_new_thread([&] {
        elsewhere.Note();
        known_where_it_ran = elsewhere.HasRun();
      });
      EXPECT_TRUE(known_where_it_ran);
      std::vector<std::unique_ptr<process_threads>> between;
      for (int i = 0; i < 50; ++i) between.push_back(std::make_unique<process_threads>());
      process_threads lost_again;
      lost_again.Note();
      EXPECT_TRUE(lost_again.HasRun()) << "the second instance it lost";
      auto none_known = [&](const char* when) {
        EXPECT_FALSE(later.HasRun()) << when;
        EXPECT_FALSE(elsewhere.HasRun()) << "processed only on another thread, " << when;
        int known = 0;
        for (auto& b : between) known += b->HasRun();
        EXPECT_EQ(known, 0) << "instances made between two losses, " << when;
      };
      none_known("after the second loss");
      processed.clear();
      fillers.clear();
      none_known("after the 129 ended");
      process_threads newer;
      EXPECT_FALSE(newer.HasRun());
      newer.Note();
      EXPECT_TRUE(newer.HasRun());
      none_known("after a newer instance joined the record");
    });
  }
}

// One instance lost by more threads than it can name (each of them full of living instances)
// still counts as processed on every one of them, and not on a thread made after them all.
TEST(ProcessThreads, AnInstanceLostByManyThreadsIsKnownOnEachOfThem) {
  std::vector<std::unique_ptr<process_threads>> processed;
  for (int i = 0; i < 128; ++i) processed.push_back(std::make_unique<process_threads>());
  process_threads shared;
  int known = 0;
  for (int t = 0; t < 40; ++t)
    on_a_new_thread([&] {
      for (auto& p : processed) p->Note();
      shared.Note();
      known += shared.HasRun();
    });
  EXPECT_EQ(known, 40);
  bool unknown_on_a_later_thread = false;
  on_a_new_thread([&] {
    process_threads own;
    own.Note();
    unknown_on_a_later_thread = !shared.HasRun();
  });
  EXPECT_TRUE(unknown_on_a_later_thread);
}

// An instance made after one overflow, whose instances then ended, and before a second one is
// never counted by either.
TEST(ProcessThreads, AnOverflowIsForgottenOnceItsInstancesHaveEnded) {
  on_a_new_thread([] {
    {
      std::vector<std::unique_ptr<process_threads>> first;
      for (int i = 0; i < 130; ++i) first.push_back(std::make_unique<process_threads>());
      for (auto& p : first) p->Note();
    }
    process_threads between;  // made after the first overflow, never processed here
    std::vector<std::unique_ptr<process_threads>> second;
    for (int i = 0; i < 130; ++i) second.push_back(std::make_unique<process_threads>());
    for (auto& p : second) p->Note();
    bool all_known = true;
    for (auto& p : second) all_known &= p->HasRun();
    EXPECT_TRUE(all_known);
    EXPECT_FALSE(between.HasRun()) << "the ended first overflow still counts the instances after it";
  });
}
