// Filling the usage record and writing the analytics query.
#include "vandrilTelemetry.h"

#include <curl/curl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine_facts.h"
#include "service_requests.h"
#include "usage_settings.h"

namespace {

// A null text gives an empty field; a longer text is cut to N-1 bytes and terminated.
template <size_t N>
void set_text(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text ? text : "");
}

// Appends to out at *used, cut to the capacity; *used stops at the terminator.
void append(char* out, size_t capacity, size_t* used, const char* text) {
  // Nothing fits once the terminator's byte is the last free one. Example: capacity 10, used 6,
  // text "abcde": room is 3, "abc" is copied and used becomes 9.
  if (*used + 1 >= capacity) return;
  const size_t room = capacity - 1 - *used;
  size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memcpy(out + *used, text, n);
  *used += n;
  out[*used] = 0;
}

}  // namespace

// A zeroed record reads as empty texts and zero numbers for any field that Collect does not set.
vandrilTelemetry::vandrilTelemetry() { std::memset(&usage, 0, sizeof usage); }

void vandrilTelemetry::Escape(char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  CURL* curl = curl_easy_init();
  if (!curl) return;
  // A length of 0 makes curl measure the text itself; when curl fails, the text stays as it was.
  if (char* escaped = curl_easy_escape(curl, text, 0)) {
    size_t n = std::strlen(escaped);
    // Example: capacity 6, escaped "abc%20": n becomes 5, the escape that starts two bytes back is
    // dropped with its digit, and "abc" remains.
    if (n > capacity - 1) {
      n = capacity - 1;
      // Never leave half of a "%XX".
      if (n >= 1 && escaped[n - 1] == '%') n -= 1;
      else if (n >= 2 && escaped[n - 2] == '%') n -= 2;
    }
    std::memcpy(text, escaped, n);
    text[n] = 0;
    curl_free(escaped);
  }
  curl_easy_cleanup(curl);
}

void vandrilTelemetry::Collect() {
  collect_engine_settings(*this, usage);
  set_text(usage.platform_plugin, format_text);
  set_text(usage.platform_os, system_text);

  // Placeholders go in first, so a fact the source cannot give, or no consent, leaves the key name
  // as its value; device_output stays empty.
  set_text(usage.version_os, "version_os");
  usage.device_input[0] = 0;
  set_text(usage.device_input, "device_input");
  usage.device_output[0] = 0;
  set_text(usage.CPU, "CPU");
  set_text(usage.RAM, "RAM");
  set_text(usage.DISK, "DISK");
  if (machine_facts_consent) CollectMachineFacts();

  // Escaping comes after the machine facts so that their texts are encoded too; the format and
  // system tags are sent as copied.
  Escape(usage.id, sizeof usage.id);
  Escape(usage.version_os, sizeof usage.version_os);
  Escape(usage.device_input, sizeof usage.device_input);
  Escape(usage.device_output, sizeof usage.device_output);
  Escape(usage.CPU, sizeof usage.CPU);
  Escape(usage.RAM, sizeof usage.RAM);
  Escape(usage.DISK, sizeof usage.DISK);
}

void vandrilTelemetry::CollectMachineFacts() {
  // Without a source set here, the process's own machine facts are read.
  machine_facts& source = facts ? *facts : process_machine_facts();
  std::string os;
  if (source.OSVersion(os)) set_text(usage.version_os, os.c_str());

  std::vector<std::string> devices;
  if (source.OutputDevices(devices)) {
    // Only whole names, each followed by three underscores.
    size_t used = 0;
    for (const std::string& name : devices) {
      // A name that would not fit with its separator and the terminator is skipped, not cut, and a
      // shorter later one may still fit. Example: capacity 1000, used 990: a 7-byte name needs
      // 1000 and is skipped, while a 6-byte one ends at 999.
      if (name.empty() || used + name.size() + 3 >= sizeof usage.device_output) continue;
      append(usage.device_output, sizeof usage.device_output, &used, name.c_str());
      append(usage.device_output, sizeof usage.device_output, &used, "___");
    }
  }

  uint64_t value = 0;
  // The zeros are appended as text, so MHz becomes Hz and KB becomes bytes without multiplying:
  // 3200 gives "3200000000".
  if (source.CPUClockMHz(value)) std::snprintf(usage.CPU, sizeof usage.CPU, "%" PRIu64 "000000", value);
  if (source.MemoryKB(value)) std::snprintf(usage.RAM, sizeof usage.RAM, "%" PRIu64 "000", value);
  if (source.DiskBytes(value)) std::snprintf(usage.DISK, sizeof usage.DISK, "%" PRIu64, value);
}

void vandrilTelemetry::BuildQuery(char* out, size_t capacity) { BuildQuery(usage, out, capacity); }

void vandrilTelemetry::BuildQuery(const usage_record& r, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  size_t used = 0;
  append(out, capacity, &used, "secret=");
  append(out, capacity, &used, kAnalyticsToken);
  // Each pair is "&key=value"; once out is full, the remaining pairs are dropped and the query
  // stays terminated.
  auto text = [&](const char* key, const char* value, size_t field) {
    append(out, capacity, &used, "&");
    append(out, capacity, &used, key);
    append(out, capacity, &used, "=");
    // A field is read only up to its own size, terminated or not.
    append(out, capacity, &used, std::string(value, strnlen(value, field)).c_str());
  };
  // 16 bytes hold any int in decimal, sign included.
  auto number = [&](const char* key, int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    text(key, digits, sizeof digits);
  };
  text("id", r.id, sizeof r.id);
  text("product", r.product, sizeof r.product);
  text("version", r.version, sizeof r.version);
  text("platform_plugin", r.platform_plugin, sizeof r.platform_plugin);
  text("platform_os", r.platform_os, sizeof r.platform_os);
  number("note_count", r.note_count);
  number("sampling_frequency", r.sampling_frequency);
  number("ui_animations", r.animations);
  number("fine_tune", r.fine_tune);
  number("preset_global", r.preset_global);
  number("preset_velocity", r.preset_velocity);
  number("preset_neck", r.preset_neck);
  number("bend_interval", r.bend_interval);
  number("bend_last_notes", r.bend_last_notes);
  number("mod_min", r.mod_min);
  number("mod_max", r.mod_max);
  number("mod_harmonic", r.harmonic);
  number("mod_last_notes", r.mod_last_notes);
  number("polyphony", r.polyphony);
  number("attack", r.attack);
  number("detune", r.detune);
  number("volume_control", r.volume);
  number("pickup_control", r.pickup);
  number("mic_control", r.mic);
  number("mute_behavior", r.mute_behavior);
  number("mute_reversed", r.mute_reversed);
  number("gain", r.gain);
  text("version_os", r.version_os, sizeof r.version_os);
  text("device_input", r.device_input, sizeof r.device_input);
  text("device_output", r.device_output, sizeof r.device_output);
  text("CPU", r.CPU, sizeof r.CPU);
  text("RAM", r.RAM, sizeof r.RAM);
  text("DISK", r.DISK, sizeof r.DISK);
}
