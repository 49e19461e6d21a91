#pragma once
// One anonymous mapping that holds the sample arrays of one file load side by side.
//
// Loading hundreds of megabytes into fresh memory costs mostly page faults, one per 4 KiB page
// (dearer still on virtual machines). A slab is mapped once, in 2 MiB pages where the system
// offers them, and made resident in one pass before the arrays are read into it. It stays
// private, anonymous memory: nothing the render reads is backed by a file.
//
// Each array still lives and dies alone: it starts on a page of its own, and freeing it gives
// its pages back at once, so the resident size is what per-array allocations would take. The
// mapping goes with the last of its arrays and the creator's hold.
#include <atomic>
#include <cstddef>
#include <cstdint>

// Under AddressSanitizer the bytes outside live arrays are poisoned, so a stray read is caught
// as it would be past a heap block. GCC says __SANITIZE_ADDRESS__, clang
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define SAMPLE_SLAB_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SAMPLE_SLAB_POISONED 1
#endif
#endif

struct sample_array;

class sample_slab {
 public:
  // Bytes an array of count floats takes in a slab (whole pages).
  static size_t Footprint(int64_t count) noexcept;
  // A slab for arrays whose footprints add up to bytes, held by the caller; null when the
  // system refuses the mapping.
  static sample_slab* Create(size_t bytes) noexcept;

  // Makes the whole slab resident now (a no-op where the system cannot).
  void Populate() noexcept;
  // The next array of count floats, not yet filled; null when it does not fit.
  sample_array* Carve(int64_t count) noexcept;
  // Gives the array's pages back (sample_array::Destroy calls this).
  void Release(sample_array* array) noexcept;
  // Ends the creator's hold; arrays carved from the slab keep it alive.
  void Drop() noexcept;

  sample_slab(const sample_slab&) = delete;
  sample_slab& operator=(const sample_slab&) = delete;

 private:
  sample_slab(char* mapping, size_t mapped, char* first, size_t bytes);
  ~sample_slab();
  void Unhold() noexcept;
  void Enlist() noexcept;
  void Delist() noexcept;

  char* mapping;     // what munmap gives back
  size_t mapped;
  char* base;        // first array
  size_t length;     // room for arrays from base
  size_t used = 0;   // carved so far; only the creator carves
  std::atomic<int64_t> holds{1};  // the creator's, and one per live array
  // Neighbours in the process-wide list of live slabs.
  sample_slab* previous = nullptr;
  sample_slab* next = nullptr;
};
