#include "process_threads.h"

#include <atomic>

namespace {

// An id is a serial number over the index + 1 of the slot its instance holds in `live` while it
// lives (0: no slot was free), so a thread can tell an ended instance from a living one.
constexpr unsigned kSlotBits = 12;
constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;
constexpr uint64_t kLiveSlots = kSlotMask;
std::atomic<uint64_t> live[kLiveSlots];  // the id of the instance holding each slot; 0: free
std::atomic<uint64_t> last_serial{0};

// What one thread keeps. Plain data, so nothing of ours runs when a thread that outlives the
// module ends.
constexpr int kRecordSize = 128;
struct thread_record {
  uint64_t ids[kRecordSize];
  int count;
  // It once processed for more living instances than the record holds: only the audio thread of
  // a very large session does, so it is taken to process for every instance.
  bool overflow;
};
thread_local thread_record record;

bool ended(uint64_t id) {
  const uint64_t slot = id & kSlotMask;
  // An instance that found no free slot is never known to have ended: it stays in records.
  return slot != 0 && live[slot - 1].load(std::memory_order_acquire) != id;
}

uint64_t take_id() {
  const uint64_t serial = last_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  for (uint64_t s = 0; s < kLiveSlots; ++s) {
    const uint64_t id = (serial << kSlotBits) | (s + 1);
    uint64_t free_slot = 0;
    if (live[s].load(std::memory_order_relaxed) == 0 &&
        live[s].compare_exchange_strong(free_slot, id, std::memory_order_acq_rel))
      return id;
  }
  return serial << kSlotBits;
}

}  // namespace

process_threads::process_threads() : id(take_id()) {}

process_threads::~process_threads() {
  if (const uint64_t slot = id & kSlotMask) live[slot - 1].store(0, std::memory_order_release);
}

void process_threads::Note() {
  thread_record& r = record;
  for (int i = r.count - 1; i >= 0; --i)
    if (r.ids[i] == id) return;
  if (r.count == kRecordSize) {
    // Instances that have ended make room.
    int kept = 0;
    for (int i = 0; i < r.count; ++i)
      if (!ended(r.ids[i])) r.ids[kept++] = r.ids[i];
    r.count = kept;
  }
  if (r.count < kRecordSize)
    r.ids[r.count++] = id;
  else
    r.overflow = true;
}

bool process_threads::HasRun() const {
  const thread_record& r = record;
  if (r.overflow) return true;
  for (int i = 0; i < r.count; ++i)
    if (r.ids[i] == id) return true;
  return false;
}
