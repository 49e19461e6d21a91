// The settings record and "settings.ini".
#include "app_settings.h"

#include <atomic>
#include <cstdio>
#include <cstring>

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

void read_text(const char* path, const char* section, const char* key, const char* def,
               char (&field)[kSettingsTextSize]) {
  profile_get_string(path, section, key, def, field, kSettingsTextSize);
}

uint16_t read_number(const char* path, const char* section, const char* key, int def) {
  return static_cast<uint16_t>(profile_get_int(path, section, key, def));
}

void write_number(const char* path, const char* section, const char* key, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  profile_write_string(path, section, key, text);
}

}  // namespace

void SetSettingText(char (&field)[kSettingsTextSize], const char* text) {
  std::snprintf(field, kSettingsTextSize, "%s", text ? text : "");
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

void ReadSettingsFile(const char* path, AppSettings& s) {
  s.driver = read_number(path, "audio", "driver", 0);
  read_text(path, "audio", "indev", "Default Device", s.indev);
  read_text(path, "audio", "outdev", "Default Device", s.outdev);
  s.in1 = read_number(path, "audio", "in1", 1);
  s.in2 = read_number(path, "audio", "in2", 2);
  s.out1 = read_number(path, "audio", "out1", 1);
  s.out2 = read_number(path, "audio", "out2", 2);
  store16(s.monoinput, read_number(path, "audio", "monoinput", 0));
  read_text(path, "audio", "iovs", "1024", s.iovs);
  read_text(path, "audio", "sigvs", "32", s.sigvs);
  read_text(path, "audio", "sr", "96000", s.sr);
  read_text(path, "midi", "indev", "no input", s.midi_indev);
  read_text(path, "midi", "outdev", "no output", s.midi_outdev);
  store16(s.inchan, read_number(path, "midi", "inchan", 0));
  s.outchan = read_number(path, "midi", "outchan", 0);
}

void WriteSettingsFileTo(const char* path, const AppSettings& s) {
  if (!path) return;
  write_number(path, "audio", "driver", s.driver);
  profile_write_string(path, "audio", "indev", s.indev);
  profile_write_string(path, "audio", "outdev", s.outdev);
  write_number(path, "audio", "in1", s.in1);
  write_number(path, "audio", "in2", s.in2);
  write_number(path, "audio", "out1", s.out1);
  write_number(path, "audio", "out2", s.out2);
  // The input is never opened, so mono input is never stored as on.
  profile_write_string(path, "audio", "monoinput", "0");
  profile_write_string(path, "audio", "iovs", s.iovs);
  profile_write_string(path, "audio", "sigvs", s.sigvs);
  profile_write_string(path, "audio", "sr", s.sr);
  profile_write_string(path, "midi", "indev", s.midi_indev);
  profile_write_string(path, "midi", "outdev", s.midi_outdev);
  write_number(path, "midi", "inchan", s.inchan);
  write_number(path, "midi", "outchan", s.outchan);
}

void WriteSettingsFile() {
  if (current_settings) WriteSettingsFileTo(settings_path, *current_settings);
}
