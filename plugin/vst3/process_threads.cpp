#include "process_threads.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

// An id is a serial number over the index + 1 of the slot its instance holds in `live` while it
// lives (0: no slot was free), so a thread can tell an ended instance from a living one.
constexpr unsigned kSlotBits = 12;
constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;
constexpr uint64_t kLiveSlots = kSlotMask;
std::atomic<uint64_t> live[kLiveSlots];  // the id of the instance holding each slot; 0: free
std::atomic<uint64_t> last_serial{0};

uint64_t serial_of(uint64_t id) { return id >> kSlotBits; }

// Living instances that found no free slot, known by the oldest and newest of their serials
// (0: none lives). The set changes only as instances are made and destroyed, never on an audio
// thread, which reads just the two bounds.
std::mutex slotless_mutex;
std::set<uint64_t>* slotless = nullptr;  // under slotless_mutex; never freed, as the table is not
std::atomic<uint64_t> oldest_slotless{0}, newest_slotless{0};

void change_slotless(uint64_t serial, bool alive) {
  std::lock_guard<std::mutex> g(slotless_mutex);
  if (!slotless) slotless = new std::set<uint64_t>;
  if (alive)
    slotless->insert(serial);
  else
    slotless->erase(serial);
  oldest_slotless.store(slotless->empty() ? 0 : *slotless->begin(), std::memory_order_release);
  newest_slotless.store(slotless->empty() ? 0 : *slotless->rbegin(), std::memory_order_release);
}

// Whether a slotless instance with a serial in [low, high] may still live.
bool slotless_may_live(uint64_t low, uint64_t high) {
  const uint64_t oldest = oldest_slotless.load(std::memory_order_acquire);
  return oldest != 0 && oldest <= high && newest_slotless.load(std::memory_order_acquire) >= low;
}

// What one thread keeps. Plain data, so nothing of ours runs when a thread that outlives the
// module ends.
constexpr int kRecordSize = 128;
struct thread_record {
  uint64_t serial;  // this thread's own number, from 1; 0 until it first processes
  uint64_t ids[kRecordSize];
  int count;
};
thread_local thread_record record;
std::atomic<uint64_t> last_thread_serial{0};

bool ended(uint64_t id) {
  if (const uint64_t slot = id & kSlotMask) return live[slot - 1].load(std::memory_order_acquire) != id;
  return !slotless_may_live(serial_of(id), serial_of(id));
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
  change_slotless(serial, true);
  return serial << kSlotBits;
}

}  // namespace

process_threads::process_threads() : id(take_id()) {}

process_threads::~process_threads() {
  if (const uint64_t slot = id & kSlotMask)
    live[slot - 1].store(0, std::memory_order_release);
  else
    change_slotless(serial_of(id), false);
}

void process_threads::Note() {
  thread_record& r = record;
  for (int i = r.count - 1; i >= 0; --i)
    if (r.ids[i] == id) return;
  if (r.serial == 0) r.serial = last_thread_serial.fetch_add(1, std::memory_order_relaxed) + 1;
  if (LostOnThisThread(r.serial)) return;
  if (r.count == kRecordSize) {
    // Instances that have ended make room.
    int kept = 0;
    for (int i = 0; i < r.count; ++i)
      if (!ended(r.ids[i])) r.ids[kept++] = r.ids[i];
    r.count = kept;
  }
  if (r.count < kRecordSize) {
    r.ids[r.count++] = id;
    return;
  }
  NoteLost(r.serial);
}

bool process_threads::HasRun() const {
  const thread_record& r = record;
  for (int i = 0; i < r.count; ++i)
    if (r.ids[i] == id) return true;
  return r.serial != 0 && LostOnThisThread(r.serial);
}

bool process_threads::LostOnThisThread(uint64_t thread) const {
  for (const std::atomic<uint64_t>& t : lost_threads)
    if (t.load(std::memory_order_acquire) == thread) return true;
  return thread >= lost_low.load(std::memory_order_acquire) && thread <= lost_high.load(std::memory_order_acquire);
}

// The thread's record is full of living instances: this instance keeps the thread instead. Only
// an instance lost by more threads than it holds falls back to a span of their serials, which
// stays its own and only ever widens.
void process_threads::NoteLost(uint64_t thread) {
  for (std::atomic<uint64_t>& t : lost_threads) {
    uint64_t free_entry = 0;
    if (t.load(std::memory_order_relaxed) == 0 &&
        t.compare_exchange_strong(free_entry, thread, std::memory_order_acq_rel))
      return;
  }
  uint64_t low = lost_low.load(std::memory_order_relaxed);
  while (thread < low && !lost_low.compare_exchange_weak(low, thread, std::memory_order_acq_rel)) {
  }
  uint64_t high = lost_high.load(std::memory_order_relaxed);
  while (thread > high && !lost_high.compare_exchange_weak(high, thread, std::memory_order_acq_rel)) {
  }
}
