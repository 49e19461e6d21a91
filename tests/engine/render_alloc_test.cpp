// The audio thread never allocates: MIDI intake and the render, with notes coming and going.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "test_engine.h"

// Replaced for the whole test binary; only allocations on a thread that set `counting` count.
// Kept out of line: inlined into callers, GCC takes our free() for a mismatched delete.
namespace {
thread_local bool counting = false;
std::atomic<long> counted{0};

void* allocate(std::size_t n) {
  if (counting) counted.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* allocate_aligned(std::size_t n, std::align_val_t a) {
  if (counting) counted.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(a);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = allocate_aligned(n, a)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(n, a);
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(n, a);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

struct counted_scope {
  counted_scope() { counting = true; }
  ~counted_scope() { counting = false; }
};

// Short ramp records of what a note-on reads, on every fret, so voices also run off the end.
instrument_spec alloc_instrument() {
  instrument_spec kit = small_spec(data_format::kFrets, 6000);
  kit.roles = instrument_spec::filled(false);
  for (int r = 0; r < data_format::kRecordsPerPosition; ++r) {
    const int slot = data_format::kRecordRoles[r].slot;
    kit.roles[r] =
        slot <= 1 || slot == 68 || slot == 69 || (slot >= 16 && slot <= 19) || data_format::IsHarmonicSlot(slot);
  }
  return kit;
}

}  // namespace

TEST(RenderAlloc, CountingAllocatorSeesThisThreadOnly) {
  // Through a volatile pointer, so the compiler cannot drop the pair.
  static void* volatile sink = nullptr;
  static void* volatile other_sink = nullptr;
  std::atomic<bool> go{false}, done{false};
  std::thread other([&] {
    while (!go) std::this_thread::yield();
    other_sink = ::operator new(16);
    ::operator delete(other_sink);
    done = true;
  });
  const long before = counted.load();
  {
    counted_scope c;
    sink = ::operator new(16);
    ::operator delete(sink);
    go = true;
    while (!done) std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(counted.load() - before, 1);
}

TEST(RenderAlloc, BlocksWithNotesControllersAndEndingVoicesAllocateNothing) {
  instrument_folder folder(alloc_instrument());
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  ASSERT_EQ(engine.assigned_slots[0], 54);
  engine.sample_rate = 48000;
  engine.sample_period = 1.0 / 48000;
  engine.polyphony = 64;
  engine.mod_last_notes = 5;
  engine.bend_last_notes = 5;
  engine.format_kind = 5;  // plain MIDI bends, as the standalone takes them
  // The first note-on starts the worker thread, which allocates; that is not what is
  // measured here, so it runs before counting starts.
  engine.worker.Start();

  double left[256], right[256];
  double* outs[2] = {left, right};
  auto send = [&](uint8_t status, int d1, int d2, int offset) {
    IMidiMsg m(offset, status, static_cast<uint8_t>(d1 & 0x7F), static_cast<uint8_t>(d2 & 0x7F));
    engine.HandleMidiMsg(&m);
  };

  const long before = counted.load();
  int max_voices = 0;
  bool retired = false;
  {
    counted_scope c;
    for (int b = 0; b < 120; ++b) {
      // Chords of open and muted notes that outnumber the voices, wheels, the sustain pedal
      // and note-offs inside the block.
      for (int k = 0; k < 6; ++k) {
        send(0x90, 35 + (b * 7 + k * 5) % 54, 60 + (b * 13 + k) % 68, (k * 41) % 256);
        send(0x80, 35 + (b * 7 + k * 5 + 27) % 54, 0, (k * 37 + 11) % 256);
      }
      send(0xB0, 1, (b * 9) % 128, 0);
      send(0xE0, (b * 31) % 128, (b * 5) % 128, 0);
      send(0xB0, 64, b % 10 < 3 ? 127 : 0, 100);
      engine.RenderBlock(nullptr, outs, 256);
      max_voices = std::max(max_voices, engine.voices_in_use);
      retired = retired || (b > 0 && engine.voices_in_use < max_voices);
    }
    // Let everything ring out and leave.
    for (int b = 0; b < 200 && engine.voices_in_use > 0; ++b) engine.RenderBlock(nullptr, outs, 256);
  }
  EXPECT_EQ(counted.load() - before, 0) << "allocations on the audio thread";
  EXPECT_EQ(max_voices, vandril::kVoices);
  EXPECT_TRUE(retired);
  EXPECT_EQ(engine.voices_in_use, 0);
}
