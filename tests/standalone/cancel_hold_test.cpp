// A JACK thread runs our callbacks through holding_cancel: a cancel that comes meanwhile, as
// libjack's close sends one, is taken once the callback has returned, and not before.
#include "cancel_hold.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

namespace {

// 1: the callback runs; 2: the cancel has been sent.
std::atomic<int> stage{0};
std::atomic<bool> callback_returned{false};
std::atomic<bool> thread_went_on{false};

int waits_for_the_cancel(int value) {
  stage.store(1);
  // sched_yield is no cancellation point: only the hold keeps this thread alive here.
  while (stage.load() != 2) std::this_thread::yield();
  callback_returned.store(true);
  return value;
}

// As libjack runs a client's threads.
void* jack_like_thread(void*) {
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
  holding_cancel<&waits_for_the_cancel>::Call(7);
  thread_went_on.store(true);
  return nullptr;
}

struct seen_settings {
  int type = -1;
  int state = -1;
};
seen_settings inside;

void records_the_settings() {
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &inside.type);
  pthread_setcanceltype(inside.type, nullptr);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &inside.state);
  pthread_setcancelstate(inside.state, nullptr);
}

}  // namespace

TEST(CancelHold, ACancelThatComesWhileTheCallbackRunsIsTakenOnceItHasReturned) {
  stage.store(0);
  callback_returned.store(false);
  thread_went_on.store(false);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, &jack_like_thread, nullptr), 0);
  while (stage.load() != 1) std::this_thread::yield();
  ASSERT_EQ(pthread_cancel(thread), 0);
  stage.store(2);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_TRUE(callback_returned.load());
  EXPECT_FALSE(thread_went_on.load());
}

TEST(CancelHold, TheCallbackRunsWithCancellationOffAndTheThreadGetsItsSettingsBack) {
  int type = -1;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
  holding_cancel<&records_the_settings>::Call();
  int after_type = -1;
  int after_state = -1;
  pthread_setcanceltype(type, &after_type);
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &after_state);
  EXPECT_EQ(inside.type, PTHREAD_CANCEL_DEFERRED);
  EXPECT_EQ(inside.state, PTHREAD_CANCEL_DISABLE);
  EXPECT_EQ(after_type, PTHREAD_CANCEL_ASYNCHRONOUS);
  EXPECT_EQ(after_state, PTHREAD_CANCEL_ENABLE);
}
