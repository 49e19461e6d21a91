#pragma once
// The standalone program's settings record and its "settings.ini".
#include <cstdint>

// Room for a settings text, terminator included: the longest full JACK port name the API
// allows for (jack_port_name_size() of JACK 2, 321 with its terminator; the server itself
// reports at most 256 bytes of one), the longest name a device or port setting can take. The other names fit well inside it: an ALSA
// sequencer port as RtMidi names it ("client:port c:p", two names of at most 63 bytes, 135 in
// all) and the audio devices RtAudio reports (ALSA "hw:card,n", JACK client names of at most
// 64 bytes, "PulseAudio"). A longer text is refused, never cut.
constexpr int kSettingsTextSize = 321;
constexpr unsigned kLastMidiChannel = 16;
// The rates the preferences offer, which a stream that does not open at the chosen one tries
// in turn.
constexpr unsigned kSampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

struct AppSettings {
  uint16_t driver = 0;  // 0 ALSA or PulseAudio, 1 JACK
  char indev[kSettingsTextSize] = "Default Device";
  char outdev[kSettingsTextSize] = "Default Device";
  char sr[kSettingsTextSize] = "96000";
  char iovs[kSettingsTextSize] = "1024";
  char sigvs[kSettingsTextSize] = "1024";
  uint16_t in1 = 1;
  uint16_t in2 = 2;
  uint16_t out1 = 1;
  uint16_t out2 = 2;
  uint16_t monoinput = 0;
  char midi_indev[kSettingsTextSize] = "off";
  char midi_outdev[kSettingsTextSize] = "off";
  uint16_t inchan = 0;
  uint16_t outchan = 0;
};

// Copies text (null: empty) into a settings field. A text too long for it is refused with a
// line on stderr, the field unchanged: false.
bool SetSettingText(char (&field)[kSettingsTextSize], const char* text);

// Copies a whole record. The audio and MIDI threads read inchan and monoinput while the
// main thread copies, so those two go through atomic accesses.
void CopySettings(AppSettings& to, const AppSettings& from);
uint16_t LoadInputChannel(const AppSettings& s);  // inchan, for the MIDI thread
uint16_t LoadMonoInput(const AppSettings& s);     // monoinput, for the audio thread
void StoreInputChannel(AppSettings& s, uint16_t channel);

// Process-wide: the current record, the copy the preferences dialog restores on Cancel,
// and the full path of "settings.ini". Made at start-up, freed by ShutdownApp.
extern AppSettings* current_settings;
extern AppSettings* saved_settings;
extern char* settings_path;

// The leading decimal number of a settings text ("1024", " -5", "48000x"); 0 when there is none.
long SettingsDecimal(const char* text);

// Reads every key of both sections from path into s, with the defaults for a file that
// lacks a key. The file is read once. A stored input channel past 16 reads as 0 (all). A text
// its field cannot hold whole (too long, or with a NUL byte) is refused with a line on stderr
// and the field gets the default of a new record; no write puts that default over the file's
// text (below).
void ReadSettingsFile(const char* path, AppSettings& s);
// Writes every key of s to path in the program's own order and form, in one replacement of
// the file that keeps its mode and links. A text in the file that its field cannot hold stays
// as it is while the record holds the new record's default in its place: a read refused it,
// and the user's text is kept until a real choice replaces it. False when the file cannot be
// written; the first failure of a run says why on stderr.
bool WriteSettingsFileTo(const char* path, const AppSettings& s);
// The start's read and write in one: reads path into s when the file is there (as
// ReadSettingsFile), then writes s back (as WriteSettingsFileTo), reading the file once.
bool ReadAndRewriteSettingsFile(const char* path, AppSettings& s);
// Writes the current record to settings_path.
void WriteSettingsFile();
