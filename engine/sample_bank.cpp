#include "sample_bank.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "IPlugBase.h"
#include "process_wide.h"
#include "sample_slab.h"

// ---- arrays ----

sample_array* sample_array::Create(int64_t count) noexcept {
  if (count <= 0 || count > INT32_MAX) return nullptr;
  void* memory = ::operator new(sizeof(sample_array) + static_cast<size_t>(count) * sizeof(float), std::nothrow);
  if (!memory) return nullptr;
  auto* array = new (memory) sample_array;
  array->count = static_cast<int32_t>(count);
  return array;
}

void sample_array::Destroy(sample_array* array) noexcept {
  if (!array) return;
  if (array->slab) {
    array->slab->Release(array);
    return;
  }
  array->~sample_array();
  ::operator delete(array);
}

// ---- the reclaimer ----

namespace {

// Arrays retired together, and the readers that were inside a block when the batch was sealed,
// with the sequence each showed then: the batch is freed once every one of them has moved on.
struct retired_batch {
  std::vector<sample_array*> arrays;
  std::vector<std::pair<const sample_reader*, uint64_t>> busy;
};

struct reclaimer_state {
  // Never taken by a render: only by loaders, rebuilds, engine construction and destruction.
  std::mutex m;
  std::vector<const sample_reader*> readers;
  std::vector<sample_array*> open;  // retired since the last Collect
  std::vector<retired_batch> sealed;

  // With no reader left nothing can hold an array back: everything retired is freed at the
  // next Collect, and the lists give back their memory too. Hold m.
  void TrimIfIdle() {
    if (!readers.empty() || !open.empty() || !sealed.empty()) return;
    std::vector<const sample_reader*>().swap(readers);
    std::vector<sample_array*>().swap(open);
    std::vector<retired_batch>().swap(sealed);
  }
};

// Outlives every engine (see process_wide.h): an engine a host destroys during static
// destruction still unregisters its reader here.
reclaimer_state& reclaimer() { return process_wide<reclaimer_state>(); }

bool inside_block(uint64_t sequence) { return (sequence & 1) != 0; }

}  // namespace

void sample_reclaimer::Retire(sample_array* array) {
  if (!array) return;
  reclaimer_state& r = reclaimer();
  std::lock_guard<std::mutex> g(r.m);
  try {
    r.open.push_back(array);
  } catch (...) {
    // Out of memory: the array is leaked, since freeing it now could pull it from under a render.
  }
}

void sample_reclaimer::Collect() {
  reclaimer_state& r = reclaimer();
  std::vector<sample_array*> free_now;
  try {
    std::lock_guard<std::mutex> g(r.m);
    if (!r.open.empty()) {
      // Every array of the batch was swapped out of its record before this point, so a reader
      // seen outside a block here acquires empty records in its next block.
      retired_batch batch;
      batch.arrays.swap(r.open);
      for (const sample_reader* reader : r.readers) {
        const uint64_t s = reader->Sequence();
        if (inside_block(s)) batch.busy.emplace_back(reader, s);
      }
      r.sealed.push_back(std::move(batch));
    }
    for (auto it = r.sealed.begin(); it != r.sealed.end();) {
      std::erase_if(it->busy, [](const auto& e) { return e.first->Sequence() != e.second; });
      if (it->busy.empty()) {
        free_now.insert(free_now.end(), it->arrays.begin(), it->arrays.end());
        it = r.sealed.erase(it);
      } else {
        ++it;
      }
    }
    r.TrimIfIdle();
  } catch (...) {
    // Out of memory while sorting: what was not moved to free_now stays listed for the next try.
  }
  for (sample_array* a : free_now) sample_array::Destroy(a);
}

size_t sample_reclaimer::Pending() {
  reclaimer_state& r = reclaimer();
  std::lock_guard<std::mutex> g(r.m);
  size_t n = r.open.size();
  for (const retired_batch& b : r.sealed) n += b.arrays.size();
  return n;
}

sample_reader::sample_reader() {
  reclaimer_state& r = reclaimer();
  std::lock_guard<std::mutex> g(r.m);
  r.readers.push_back(this);
}

sample_reader::~sample_reader() {
  reclaimer_state& r = reclaimer();
  {
    std::lock_guard<std::mutex> g(r.m);
    std::erase(r.readers, this);
    for (retired_batch& b : r.sealed) std::erase_if(b.busy, [this](const auto& e) { return e.first == this; });
  }
  sample_reclaimer::Collect();
}

// ---- records ----

sample_data::~sample_data() { sample_array::Destroy(array.load()); }

void sample_data::Publish(sample_array* fresh) {
  if (sample_array* old = array.exchange(fresh)) sample_reclaimer::Retire(old);
}

void sample_data::Retire() {
  if (sample_array* old = array.exchange(nullptr)) sample_reclaimer::Retire(old);
}

void position_block::Clear() {
  for (auto& r : records) r.Free();
}

void shared_sample_bank::Release() {
  instrument_count = 0;
  sample_bank.reset();  // no engine is left: the records free their arrays at once
  bank_load_pending = true;
  sample_reclaimer::Collect();
}

shared_sample_bank& process_bank() { return process_wide<shared_sample_bank>(); }

namespace {
struct bank_lock_tag;
}  // namespace

std::recursive_mutex& process_bank_mutex() { return process_wide_mutex<bank_lock_tag>(); }

bank_lock::bank_lock(mode m) : lock(process_bank_mutex(), std::defer_lock) {
  if (m == try_only || (m == try_on_audio_thread && IPlugBase::OnAudioThread()))
    (void)lock.try_lock();
  else
    lock.lock();
}
