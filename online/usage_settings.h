#pragma once
// The engine settings that the usage record carries.
class vandrilTelemetry;
struct usage_record;

// Copies the settings of the engine that telemetry is part of into record (nothing when it is
// part of no engine). Hundredths are multiplied by 100 and truncated toward zero.
void collect_engine_settings(vandrilTelemetry& telemetry, usage_record& record);
