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
