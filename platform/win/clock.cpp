/*
 * Millisecond timing over std::chrono: a sleep, a steady tick count and a wrapped wall-clock
 * value.
 */
#include "clock.h"

#include <chrono>
#include <thread>

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t tick_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int32_t clock_ms_now() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Wrapping at 2^20 seconds keeps the result at most 1048575999, which fits int32_t.
  int64_t seconds = (ms / 1000) % (int64_t{1} << 20);
  return static_cast<int32_t>(seconds * 1000 + ms % 1000);
}
