#pragma once
// The preferences dialog's behaviour on its lists: filling them from the settings record and
// the devices, and what each button and selection change does. Main thread only.
#include "app_settings.h"
#include "preferences_backend.h"
#include "preferences_model.h"

struct preferences_dialog {
  preferences_dialog(preferences_backend& devices, AppSettings& current, AppSettings& saved)
      : devices(devices), current(current), saved(saved) {}

  preferences_model lists;
  preferences_backend& devices;
  AppSettings& current;  // the program's current record
  AppSettings& saved;    // the copy taken at creation, put back on Cancel
  // 0 while the dialog is open; then 1 (OK) or 2 (Cancel).
  int result = 0;
  // For Cancel, which puts back what played when the dialog opened: whether a stream ran then,
  // whether a driver change has made a new audio object since, and whether the stream is still
  // the one of the opening (the same record playing, or none when none ran).
  bool stream_ran = false;
  bool driver_remade = false;
  bool stream_as_opened = true;
};

enum class preferences_message { create, command, selection_change };

// True for the creation message and for every command, false otherwise.
bool PreferencesDialogProc(preferences_dialog& dialog, preferences_message message, int control_id);
// What the main window does once the dialog has ended with result.
void PreferencesDialogEnded(preferences_backend& devices, int result);

void FillPreferences(preferences_dialog& dialog);
void FillAudioLists(preferences_dialog& dialog);
void FillOutputChannelLists(preferences_dialog& dialog, unsigned output_channels);
void FillSampleRateList(preferences_dialog& dialog);
// False, with the lists left empty, when a MIDI object is missing.
bool FillMidiLists(preferences_dialog& dialog);

bool AudioSettingsEqual(const AppSettings& a, const AppSettings& b);
bool MidiSettingsEqual(const AppSettings& a, const AppSettings& b);
