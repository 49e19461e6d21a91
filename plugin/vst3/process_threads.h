#pragma once
// Which threads have run process for one instance. A host that processes on a thread may hold
// its process lock there whenever it calls the plug-in, so nothing is delivered to the host from
// such a thread. Hosts make threads freely (a new audio thread at each device restart, a pool of
// one per core), so each thread keeps its own record of the instances it has processed for: the
// answer is exact however many threads, living or ended, the host has used. A thread whose record
// is full of living instances notes itself in the instance it could not hold instead, so what one
// thread loses never changes the answer for any other instance.
#include <atomic>
#include <cstdint>

class process_threads {
 public:
  // Any thread: the instance takes an id that no other instance of this process ever has (a new
  // instance may get a freed one's address).
  process_threads();
  ~process_threads();
  process_threads(const process_threads&) = delete;
  process_threads& operator=(const process_threads&) = delete;

  // The audio thread, at each block: no lock, no allocation.
  void Note();
  // Whether this thread has run process for this instance.
  bool HasRun() const;

 private:
  bool LostOnThisThread(uint64_t thread) const;
  void NoteLost(uint64_t thread);

  const uint64_t id;
  // Serials of the threads that processed for this instance while their records were full of
  // living ones (0: free). Past these, the span of such threads' serials counts as processed.
  static constexpr int kLostThreads = 32;
  std::atomic<uint64_t> lost_threads[kLostThreads] = {};
  std::atomic<uint64_t> lost_low{UINT64_MAX}, lost_high{0};
};
