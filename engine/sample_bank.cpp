#include "sample_bank.h"

void position_block::Clear() {
  // The bank owns the arrays, so forgetting one frees it.
  for (auto& r : records) r.Free();
}

void shared_sample_bank::Release() {
  sample_bank.reset();  // frees every array with its record
  instrument_count = 0;
  bank_load_pending = true;
}

shared_sample_bank& process_bank() {
  static shared_sample_bank bank;
  return bank;
}

std::recursive_mutex& process_bank_mutex() {
  static std::recursive_mutex m;
  return m;
}
