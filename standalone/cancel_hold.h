#pragma once
// libjack stops a client's threads with an asynchronous pthread_cancel when the client closes
// (or is cleaned up after its server died). A thread cancelled in a frame that may not unwind
// (a destructor, a call the compiler took for one that never throws, a sanitizer's runtime in
// the middle of a report) ends the program in std::terminate. So every function of ours that a
// JACK thread calls is registered as holding_cancel<function>::Call: no cancel is acted on while
// the function runs, a close waits until it has returned, and a cancel that came meanwhile is
// taken when the thread's settings come back, in a frame that unwinds.
#include <pthread.h>

#include <type_traits>

template <auto Callback>
struct holding_cancel;

template <class Result, class... Args, Result (*Callback)(Args...)>
struct holding_cancel<Callback> {
  static_assert((std::is_void_v<Result> || std::is_trivially_destructible_v<Result>) &&
                    (std::is_trivially_destructible_v<Args> && ...),
                "a value with a destructor would give Call clean-ups");

  // No clean-ups and no sanitizer in this frame: with either, the frame would have an exception
  // table, and a cancel taken in it before the hold (or inside a call marked as never throwing)
  // would end in std::terminate. glibc acts on a pending cancel inside the calls that give the
  // thread its settings back, which are plain calls that may throw, so the frames above unwind
  // as at any cancellation.
  __attribute__((no_sanitize("address", "thread", "undefined"))) static Result Call(Args... args) {
    // Deferred as well as disabled: glibc's handler of the cancel signal looks at the type
    // alone, so a signal sent just before the disable would still unwind inside the callback.
    int type = PTHREAD_CANCEL_ASYNCHRONOUS;
    int state = PTHREAD_CANCEL_ENABLE;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    // Called through an opaque pointer, so that it is never inlined into this frame with its
    // clean-ups.
    Result (*volatile callback)(Args...) = Callback;
    if constexpr (std::is_void_v<Result>) {
      callback(args...);
      pthread_setcanceltype(type, nullptr);
      pthread_setcancelstate(state, nullptr);
    } else {
      Result result = callback(args...);
      pthread_setcanceltype(type, nullptr);
      pthread_setcancelstate(state, nullptr);
      return result;
    }
  }
};
