#include "vandrilTelemetry.h"

void vandrilTelemetry::Collect() {}

void vandrilTelemetry::BuildQuery(char* out, size_t capacity) {
  if (out && capacity > 0) out[0] = 0;
}
