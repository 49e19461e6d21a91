#pragma once
#include <cstdint>

// Sleeps the calling thread.
void sleep_ms(int ms);
// Monotonic milliseconds since an arbitrary start (the tick count).
uint64_t tick_ms();
// (seconds of the system time modulo 2^20) x 1000 + milliseconds: the clock the picking logic reads.
int32_t clock_ms_now();
