#pragma once
// The process-wide recorded instrument, shared by every engine of the process.
#include <cstdint>
#include <memory>
#include <mutex>

#include "data_format.h"

struct sample_record {
  int32_t file_offset = 0;   // in floats from the sample-area origin; 0 = no recording
  int32_t sample_count = 0;  // length of the array in the file
  int32_t loaded_count = 0;  // length of data
  char name[100] = {};       // descrambled, not terminated
  std::unique_ptr<float[]> data;  // 96 kHz recording; null = not loaded

  void Free() {
    data.reset();
    loaded_count = 0;
  }
};

struct position_block {
  sample_record records[data_format::kRecordSlots];
  int32_t dot_x = 0;
  int32_t dot_y = 0;
  int32_t string = 0;
  int32_t fret = 0;

  // Drops every array of the block.
  void Clear();
};

struct instrument_record {
  char name[1024] = {};
  char path[1024] = {};
  position_block blocks[data_format::kStrings][data_format::kFrets];
};

struct shared_sample_bank {
  std::unique_ptr<instrument_record[]> sample_bank;  // null until the index has been read
  int32_t instrument_count = 0;
  bool bank_load_pending = true;

  bool Loaded() const { return sample_bank != nullptr && instrument_count > 0; }
  instrument_record* Instrument(int i) {
    return (Loaded() && i >= 0 && i < instrument_count) ? &sample_bank[i] : nullptr;
  }
  // Frees every array and the bank; the next LoadInstrumentIndex reads the index again.
  void Release();
};

// The one bank of the process.
shared_sample_bank& process_bank();
// Guards the bank and the instance table: index load, sample load and free, registration.
std::recursive_mutex& process_bank_mutex();
