#pragma once
// The usage-statistics record of one engine: filled and turned into the analytics query when
// the engine is destroyed; sent only with the user's consent.
#include <cstddef>
#include <cstdint>

class machine_facts;

struct usage_record {
  char id[2048];
  int32_t note_count;
  int32_t preset_global;
  int32_t preset_velocity;
  int32_t preset_neck;
  int32_t bend_interval;
  int32_t bend_last_notes;
  int32_t mod_min;
  int32_t mod_max;
  int32_t harmonic;
  int32_t mod_last_notes;
  int32_t polyphony;
  int32_t detune;
  int32_t attack;
  int32_t volume;
  int32_t pickup;
  int32_t mic;
  int32_t mute_behavior;
  uint8_t mute_reversed;
  int32_t gain;
  uint8_t animations;
  int32_t fine_tune;
  char version[100];
  char platform_plugin[10];
  char platform_os[12];
  int32_t sampling_frequency;
  char product[20];
  char version_os[300];
  char device_input[1000];
  char device_output[1000];
  char CPU[100];
  char RAM[100];
  char DISK[500];
};

class vandrilTelemetry {
 public:
  static constexpr size_t kQuerySize = 20000;

  vandrilTelemetry();
  virtual ~vandrilTelemetry() = default;

  // Fills the record: the settings of the engine this is part of, its texts and, with full
  // consent only, the machine facts; then percent-encodes the free texts.
  virtual void Collect();
  // Writes the query text into out (capacity bytes, always terminated, cut to fit).
  virtual void BuildQuery(char* out, size_t capacity);

  // The query of any record: "secret=<token>" and the 33 keys in order.
  static void BuildQuery(const usage_record& record, char* out, size_t capacity);
  // curl's escaping of text into out (capacity bytes); an escape is never cut in half.
  static void Escape(char* text, size_t capacity);

  usage_record usage;
  // The build's format tag ("VST3", "AAX", "APP") and the system's name, copied by Collect.
  char format_text[10] = {};
  char system_text[12] = {};
  // The basic choice shares the settings only; the machine facts keep their placeholders.
  bool machine_facts_consent = false;
  // Where the machine facts come from; tests put a fixed set here.
  machine_facts* facts = nullptr;

 private:
  void CollectMachineFacts();
};
