// The settings record and "settings.ini".
#include "app_settings.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "debug_output.h"
#include "private_profile.h"

AppSettings* current_settings = nullptr;
AppSettings* saved_settings = nullptr;
char* settings_path = nullptr;

namespace {

uint16_t load16(const uint16_t& field) {
  return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(field)).load(std::memory_order_relaxed);
}
void store16(uint16_t& field, uint16_t value) {
  std::atomic_ref<uint16_t>(field).store(value, std::memory_order_relaxed);
}

using text_field = char (AppSettings::*)[kSettingsTextSize];

// The defaults of a new record: what stands in for a text the file holds but a field cannot.
constexpr AppSettings kNewRecord{};

// A field holds a text whole or not at all: a value longer than any name, or with a NUL byte
// in it, is not the user's choice cut short.
bool fits_field(const std::string& text) {
  return text.size() < static_cast<size_t>(kSettingsTextSize) && text.find('\0') == std::string::npos;
}

void read_text(const profile_file& file, const char* section, const char* key, const char* def, AppSettings& s,
               text_field field) {
  std::string value;
  if (!file.Get(section, key, &value)) value = def;
  if (!fits_field(value)) {
    DebugLine("settings: %s/%s is not used (%zu bytes%s; a setting holds at most %d)", section, key, value.size(),
              value.find('\0') == std::string::npos ? "" : " with a NUL", kSettingsTextSize - 1);
    std::memcpy(s.*field, kNewRecord.*field, kSettingsTextSize);
    return;
  }
  std::memcpy(s.*field, value.c_str(), value.size() + 1);
}

// A text in the file that no field can hold stays there while the record holds the default
// that stood in for it: the user's text is never replaced by a stand-in, nor cut.
void write_text(profile_file& file, const char* section, const char* key, const AppSettings& s, text_field field) {
  std::string stored;
  if (std::strcmp(s.*field, kNewRecord.*field) == 0 && file.Get(section, key, &stored) && !fits_field(stored)) return;
  file.Set(section, key, s.*field);
}

uint16_t read_number(const profile_file& file, const char* section, const char* key, int def) {
  return static_cast<uint16_t>(file.GetInt(section, key, def));
}

void set_number(profile_file& file, const char* section, const char* key, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  file.Set(section, key, text);
}

// Said once a run: the user sees why changes do not stick, not a line per save.
std::atomic<bool> told_unsaved{false};

}  // namespace

bool SetSettingText(char (&field)[kSettingsTextSize], const char* text) {
  if (!text) text = "";
  const size_t n = strnlen(text, kSettingsTextSize);
  if (n == static_cast<size_t>(kSettingsTextSize)) {
    DebugLine("settings: \"%.60s...\" is not kept (longer than the %d bytes a setting holds)", text,
              kSettingsTextSize - 1);
    return false;
  }
  std::memmove(field, text, n + 1);
  return true;
}

void CopySettings(AppSettings& to, const AppSettings& from) {
  if (&to == &from) return;
  to.driver = from.driver;
  std::memcpy(to.indev, from.indev, kSettingsTextSize);
  std::memcpy(to.outdev, from.outdev, kSettingsTextSize);
  std::memcpy(to.sr, from.sr, kSettingsTextSize);
  std::memcpy(to.iovs, from.iovs, kSettingsTextSize);
  std::memcpy(to.sigvs, from.sigvs, kSettingsTextSize);
  to.in1 = from.in1;
  to.in2 = from.in2;
  to.out1 = from.out1;
  to.out2 = from.out2;
  store16(to.monoinput, load16(from.monoinput));
  std::memcpy(to.midi_indev, from.midi_indev, kSettingsTextSize);
  std::memcpy(to.midi_outdev, from.midi_outdev, kSettingsTextSize);
  store16(to.inchan, load16(from.inchan));
  to.outchan = from.outchan;
}

long SettingsDecimal(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n > 1000000000L) break;  // far past any rate or size; keeps the arithmetic in range
  }
  return negative ? -n : n;
}

uint16_t LoadInputChannel(const AppSettings& s) { return load16(s.inchan); }
uint16_t LoadMonoInput(const AppSettings& s) { return load16(s.monoinput); }
void StoreInputChannel(AppSettings& s, uint16_t channel) { store16(s.inchan, channel); }

namespace {

void read_record(const profile_file& file, AppSettings& s) {
  s.driver = read_number(file, "audio", "driver", 0);
  read_text(file, "audio", "indev", "Default Device", s, &AppSettings::indev);
  read_text(file, "audio", "outdev", "Default Device", s, &AppSettings::outdev);
  s.in1 = read_number(file, "audio", "in1", 1);
  s.in2 = read_number(file, "audio", "in2", 2);
  s.out1 = read_number(file, "audio", "out1", 1);
  s.out2 = read_number(file, "audio", "out2", 2);
  store16(s.monoinput, read_number(file, "audio", "monoinput", 0));
  read_text(file, "audio", "iovs", "1024", s, &AppSettings::iovs);
  read_text(file, "audio", "sigvs", "32", s, &AppSettings::sigvs);
  read_text(file, "audio", "sr", "96000", s, &AppSettings::sr);
  read_text(file, "midi", "indev", "no input", s, &AppSettings::midi_indev);
  read_text(file, "midi", "outdev", "no output", s, &AppSettings::midi_outdev);
  // A channel the filter cannot match (its low 16 bits past 16 too) would silence every
  // message: read as all channels.
  const uint32_t channel = file.GetInt("midi", "inchan", 0);
  store16(s.inchan, channel <= kLastMidiChannel ? static_cast<uint16_t>(channel) : 0);
  s.outchan = read_number(file, "midi", "outchan", 0);
}

bool write_record(profile_file& file, const char* path, const AppSettings& s) {
  set_number(file, "audio", "driver", s.driver);
  write_text(file, "audio", "indev", s, &AppSettings::indev);
  write_text(file, "audio", "outdev", s, &AppSettings::outdev);
  set_number(file, "audio", "in1", s.in1);
  set_number(file, "audio", "in2", s.in2);
  set_number(file, "audio", "out1", s.out1);
  set_number(file, "audio", "out2", s.out2);
  // The input is never opened, so mono input is never stored as on.
  file.Set("audio", "monoinput", "0");
  write_text(file, "audio", "iovs", s, &AppSettings::iovs);
  write_text(file, "audio", "sigvs", s, &AppSettings::sigvs);
  write_text(file, "audio", "sr", s, &AppSettings::sr);
  write_text(file, "midi", "indev", s, &AppSettings::midi_indev);
  write_text(file, "midi", "outdev", s, &AppSettings::midi_outdev);
  set_number(file, "midi", "inchan", s.inchan);
  set_number(file, "midi", "outchan", s.outchan);
  std::string error;
  if (file.Save(path, &error)) return true;
  if (!told_unsaved.exchange(true)) DebugLine("settings cannot be saved: %s", error.c_str());
  return false;
}

}  // namespace

void ReadSettingsFile(const char* path, AppSettings& s) {
  profile_file file;
  file.Load(path);
  read_record(file, s);
}

bool WriteSettingsFileTo(const char* path, const AppSettings& s) {
  if (!path) return false;
  profile_file file;
  file.Load(path);
  return write_record(file, path, s);
}

bool ReadAndRewriteSettingsFile(const char* path, AppSettings& s) {
  if (!path) return false;
  profile_file file;
  file.Load(path);
  // A file that is there is read, even when it cannot be (its defaults then); a missing one
  // (or a symlink loop) leaves the record as it is.
  struct stat st;
  if (stat(path, &st) == 0) read_record(file, s);
  return write_record(file, path, s);
}

void WriteSettingsFile() {
  if (current_settings) WriteSettingsFileTo(settings_path, *current_settings);
}
