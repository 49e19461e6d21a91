#pragma once
#include <cstddef>

// The usage-statistics record of one engine.
class vandrilTelemetry {
 public:
  virtual ~vandrilTelemetry() = default;

  // Gathers the machine facts and counters into the record.
  void Collect();
  // Writes the query text into out (capacity bytes, always terminated).
  void BuildQuery(char* out, size_t capacity);

 protected:
  int note_count_baseline = 0;
};
