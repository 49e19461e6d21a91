#pragma once
// The process-wide recorded instrument, shared by every engine of the process, and the rules
// by which its sample arrays are published to and retired from the renders that read them.
//
// Lifetime of a sample array (the design's "no array is freed while any voice can read it"):
//   loader thread, under the bank lock          render of any engine (audio thread)
//   ----------------------------------          -----------------------------------
//   fill array, Publish (atomic store)  ----->  BeginBlock; Acquire each record once
//   Retire: swap null in, hand the array        per block; read only through what it
//     to the process-wide reclaimer             acquired; EndBlock
//   Collect: free each retired array once
//     every engine that was inside a block
//     when it was retired has left that block
// The render never locks, waits or frees; only loader, rebuild and destructor paths collect.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "data_format.h"

class sample_slab;

// One loaded recording: its length and its samples in one allocation, never changed once
// published, so a render that acquired it reads a consistent length and array.
struct alignas(16) sample_array {
  int32_t count = 0;
  sample_slab* slab = nullptr;  // the slab it was carved from; null = an allocation of its own

  float* samples() { return reinterpret_cast<float*>(this + 1); }
  const float* samples() const { return reinterpret_cast<const float*>(this + 1); }

  // An array of count floats, not yet filled (count > 0); null when out of memory.
  static sample_array* Create(int64_t count) noexcept;
  // Frees an array, whichever way it was made.
  static void Destroy(sample_array* array) noexcept;
};
static_assert(sizeof(sample_array) == 16, "samples start 16-byte aligned after the header");

// The reading window of one engine's render. The sequence is odd while the render is inside a
// block (between acquiring its arrays and its last read of them). Only the owning engine's
// audio thread moves it; the reclaimer only reads it.
class sample_reader {
 public:
  sample_reader();   // registers with the reclaimer
  ~sample_reader();  // unregisters, and frees what only this reader still held back
  sample_reader(const sample_reader&) = delete;
  sample_reader& operator=(const sample_reader&) = delete;

  // Audio thread, no wait, no allocation. Sequentially consistent, so that a retire either
  // sees this block begun or this block's acquires see the retired record empty.
  void BeginBlock() noexcept { sequence.store(sequence.load(std::memory_order_relaxed) + 1); }
  void EndBlock() noexcept { sequence.store(sequence.load(std::memory_order_relaxed) + 1); }
  uint64_t Sequence() const noexcept { return sequence.load(); }

 private:
  std::atomic<uint64_t> sequence{0};
};

// Process-wide list of retired arrays, freed once no reader can still hold them.
namespace sample_reclaimer {
// Takes an array that no record publishes any more. Any thread but a render.
void Retire(sample_array* array);
// Frees every retired array that no engine can still read: those retired while the engine
// was outside a block, or whose engine has since finished the block it was in. Never waits.
void Collect();
// Retired arrays not yet freed (for tests and diagnostics).
size_t Pending();
}  // namespace sample_reclaimer

// The array of one record: published with one atomic store, retired with one atomic swap.
class sample_data {
 public:
  sample_data() = default;
  ~sample_data();  // frees at once: records are destroyed only with the bank, when no engine is left
  sample_data(const sample_data&) = delete;
  sample_data& operator=(const sample_data&) = delete;

  // The render's one read of the record per block (inside its reading window).
  const sample_array* Acquire() const noexcept { return array.load(); }

  // Loader and test access (under the bank lock, or with nothing retiring).
  float* get() const noexcept {
    sample_array* a = array.load(std::memory_order_acquire);
    return a ? a->samples() : nullptr;
  }
  float& operator[](size_t i) const noexcept { return get()[i]; }
  explicit operator bool() const noexcept { return get() != nullptr; }
  friend bool operator==(const sample_data& d, std::nullptr_t) noexcept { return d.get() == nullptr; }

  // Makes a filled array visible to renders; a previous array is retired.
  void Publish(sample_array* fresh);
  // Empties the record; renders inside a block keep the old array until they leave it.
  void Retire();

 private:
  std::atomic<sample_array*> array{nullptr};
};

struct sample_record {
  int32_t file_offset = 0;   // in floats from the sample-area origin; 0 = no recording
  int32_t sample_count = 0;  // length of the array in the file
  // Length of data, for loaders and tests under the bank lock; the render reads the length
  // published with the array instead.
  int32_t loaded_count = 0;
  char name[100] = {};       // descrambled, not terminated
  sample_data data;          // 96 kHz recording; null = not loaded

  void Free() {
    data.Retire();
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
  // Published after sample_bank and cleared before it goes, so Loaded() needs no lock.
  std::atomic<int32_t> instrument_count{0};
  bool bank_load_pending = true;

  bool Loaded() const { return instrument_count.load() > 0 && sample_bank != nullptr; }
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

// The bank lock as each caller may take it: a thread that may wait takes it; the audio thread
// (IPlugBase::OnAudioThread) only tries it, so it never waits behind another instance's file
// load, and the caller finishes its work later when owns() is false.
class bank_lock {
 public:
  enum mode { wait, try_on_audio_thread, try_only };
  explicit bank_lock(mode m);
  bool owns() const { return lock.owns_lock(); }

 private:
  std::unique_lock<std::recursive_mutex> lock;
};
