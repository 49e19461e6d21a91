#include "sample_slab.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include "process_wide.h"
#include "sample_bank.h"

#if defined(SAMPLE_SLAB_POISONED)
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A read past an array's end lands in poisoned bytes, as it would past a heap block.
constexpr size_t kGuardBytes = 64;
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
constexpr size_t kGuardBytes = 0;
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

size_t page_size() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

size_t array_bytes(int64_t count) { return sizeof(sample_array) + static_cast<size_t>(count) * sizeof(float); }

// Every live slab, reachable from static storage. The only other pointers to a slab sit in its
// arrays' headers inside its own mapping, which LeakSanitizer does not scan: an instance still
// alive at exit would show its slabs as leaked.
struct live_slabs {
  std::mutex m;
  sample_slab* first = nullptr;
};

}  // namespace

size_t sample_slab::Footprint(int64_t count) noexcept {
  return round_up(array_bytes(count) + kGuardBytes, page_size());
}

sample_slab* sample_slab::Create(size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  bytes = round_up(bytes, page_size());
  // Large pages need a 2 MiB aligned start: map one large page more and cut the ends off.
  const bool large = bytes >= kLargePage;
  const size_t extra = large ? kLargePage : 0;
  void* m = mmap(nullptr, bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* mapping = static_cast<char*>(m);
  size_t mapped = bytes + extra;
  if (large) {
    char* aligned = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(mapping), kLargePage));
    const size_t head = static_cast<size_t>(aligned - mapping);
    if (head > 0) munmap(mapping, head);
    const size_t tail = extra - head;
    if (tail > 0) munmap(aligned + bytes, tail);
    mapping = aligned;
    mapped = bytes;
    // Only a hint: where the system offers no large pages the slab has small ones.
    madvise(mapping, mapped, MADV_HUGEPAGE);
  }
  auto* slab = new (std::nothrow) sample_slab(mapping, mapped, mapping, bytes);
  if (!slab) {
    munmap(mapping, mapped);
    return nullptr;
  }
  SLAB_POISON(mapping, mapped);
  slab->Enlist();
  return slab;
}

sample_slab::sample_slab(char* mapping_, size_t mapped_, char* first, size_t bytes)
    : mapping(mapping_), mapped(mapped_), base(first), length(bytes) {}

sample_slab::~sample_slab() {
  Delist();
  SLAB_UNPOISON(mapping, mapped);
  munmap(mapping, mapped);
}

void sample_slab::Enlist() noexcept {
  live_slabs& list = process_wide<live_slabs>();
  std::lock_guard<std::mutex> g(list.m);
  next = list.first;
  if (next) next->previous = this;
  list.first = this;
}

void sample_slab::Delist() noexcept {
  live_slabs& list = process_wide<live_slabs>();
  std::lock_guard<std::mutex> g(list.m);
  (previous ? previous->next : list.first) = next;
  if (next) next->previous = previous;
}

void sample_slab::Populate() noexcept {
  // Older kernels do not know the advice: the pages then come one fault at a time, as before.
  madvise(base, length, MADV_POPULATE_WRITE);
}

sample_array* sample_slab::Carve(int64_t count) noexcept {
  if (count <= 0 || count > INT32_MAX) return nullptr;
  const size_t need = Footprint(count);
  if (need > length - used) return nullptr;
  char* at = base + used;
  used += need;
  SLAB_UNPOISON(at, array_bytes(count));
  auto* array = new (at) sample_array;
  array->count = static_cast<int32_t>(count);
  array->slab = this;
  holds.fetch_add(1, std::memory_order_relaxed);
  return array;
}

void sample_slab::Release(sample_array* array) noexcept {
  if (!array) return;
  char* at = reinterpret_cast<char*>(array);
  const size_t bytes = Footprint(array->count);
  array->~sample_array();
  SLAB_POISON(at, bytes);
  // The array's pages are its own: they go back now, whatever the other arrays do.
  madvise(at, bytes, MADV_DONTNEED);
  Unhold();
}

void sample_slab::Drop() noexcept { Unhold(); }

void sample_slab::Unhold() noexcept {
  if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
