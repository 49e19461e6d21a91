#pragma once
// Which threads have run process for one instance. A host that processes on a thread may hold
// its process lock there whenever it calls the plug-in, so nothing is delivered to the host from
// such a thread. Hosts make threads freely (a new audio thread at each device restart, a pool of
// one per core), so each thread keeps its own record of the instances it has processed for: the
// answer is exact however many threads, living or ended, the host has used. A thread that once
// processed for more living instances than its record holds counts only the living ones made
// over the span of those it could not hold as processed, until they have all ended; an instance
// made afterwards is always answered exactly.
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
  const uint64_t id;
};
