// The preferences dialog's behaviour: which lists a change refills, what acts at once (driver,
// MIDI ports, input channel) and what waits for OK or Apply (output device, rate, channels).
#include "preferences_logic.h"

#include <cstring>
#include <string>

using namespace preferences_ids;

namespace {

const char* const kDriverNames[] = {"DirectSound", "ASIO"};
constexpr int kMidiChannels = 16;

bool SameText(const char (&a)[kSettingsTextSize], const char (&b)[kSettingsTextSize]) {
  return std::strncmp(a, b, kSettingsTextSize) == 0;
}

void SelectCurrentRate(preferences_dialog& dialog) {
  combo_list& rates = dialog.lists.List(kSampleRateList);
  rates.Select(rates.FindExact(dialog.current.sr));
}

// Fills a MIDI port list and selects the saved port. A port not there shows as "off", while the
// record keeps the user's choice for when it is back; "no input" and "no output" (a file
// without the key) become "off".
void FillMidiPortList(preferences_dialog& dialog, combo_list& list, const std::vector<std::string>& names,
                      char (&port)[kSettingsTextSize]) {
  list.Clear();
  for (const std::string& name : names) list.Add(name);
  const int found = list.FindExact(port);
  if (found == combo_list::kNone && (std::strcmp(port, "no input") == 0 || std::strcmp(port, "no output") == 0)) {
    SetSettingText(port, "off");
    dialog.devices.WriteSettingsFile();
  }
  list.Select(found == combo_list::kNone ? 0 : found);
}

// OK and Apply bring back the chosen ports with the audio (a JACK server restarted under them);
// a port that does not open shows as "off".
void ReopenMidiPorts(preferences_dialog& dialog) {
  if (!dialog.devices.MidiObjectsExist()) return;
  if (std::strcmp(dialog.current.midi_indev, "off") != 0 && !dialog.devices.OpenMidiInput(dialog.current.midi_indev))
    dialog.lists.List(kMidiInputList).Select(0);
  if (std::strcmp(dialog.current.midi_outdev, "off") != 0 &&
      !dialog.devices.OpenMidiOutput(dialog.current.midi_outdev))
    dialog.lists.List(kMidiOutputList).Select(0);
}

// A stored channel past 16 passes every channel, and shows so.
void FillChannelList(combo_list& list, unsigned selected) {
  list.Clear();
  list.Add("all");
  for (int channel = 1; channel <= kMidiChannels; ++channel) list.Add(std::to_string(channel));
  list.Select(selected <= kLastMidiChannel ? static_cast<int>(selected) : 0);
}

// A port the user picked: the record names it and it opens now. A port that fails to open
// leaves the choice at "off", so the dialog shows what is really open.
void PickMidiPort(preferences_dialog& dialog, int list_id, char (&port)[kSettingsTextSize], bool input) {
  combo_list& list = dialog.lists.List(list_id);
  if (list.Selected() == combo_list::kNone) return;
  // A name no setting can hold is refused: the port in use stays, and shows.
  if (!SetSettingText(port, list.SelectedText().c_str())) {
    const int in_use = list.FindExact(port);
    list.Select(in_use == combo_list::kNone ? 0 : in_use);
    return;
  }
  const bool opened = input ? dialog.devices.OpenMidiInput(port) : dialog.devices.OpenMidiOutput(port);
  if (!opened) {
    SetSettingText(port, "off");
    list.Select(0);
  }
}

void ChangeDriver(preferences_dialog& dialog) {
  const int chosen = dialog.lists.List(kDriverList).Selected();
  if (chosen == combo_list::kNone || chosen == dialog.current.driver) return;
  dialog.current.driver = static_cast<uint16_t>(chosen);
  dialog.driver_remade = true;
  // The new object has no stream.
  dialog.stream_as_opened = !dialog.stream_ran;
  dialog.devices.CreateAudioDriver();
  dialog.devices.ProbeAudioDevices();
  const std::vector<unsigned> inputs = dialog.devices.AudioInputIds();
  const std::vector<unsigned> outputs = dialog.devices.AudioOutputIds();
  if (!inputs.empty()) SetSettingText(dialog.current.indev, dialog.devices.AudioDeviceName(inputs.front()).c_str());
  if (!outputs.empty()) SetSettingText(dialog.current.outdev, dialog.devices.AudioDeviceName(outputs.front()).c_str());
  dialog.current.out1 = 1;
  dialog.current.out2 = 2;
  FillAudioLists(dialog);
}

void ChangeOutputDevice(preferences_dialog& dialog) {
  const combo_list& devices = dialog.lists.List(kOutputDeviceList);
  if (devices.Selected() == combo_list::kNone) return;
  SetSettingText(dialog.current.outdev, devices.SelectedText().c_str());
  dialog.current.out1 = 1;
  dialog.current.out2 = 2;
  FillAudioLists(dialog);
}

// The right channel always follows the left one.
void ChangeLeftChannel(preferences_dialog& dialog) {
  const int left = dialog.lists.List(kLeftChannelList).Selected();
  if (left == combo_list::kNone) return;
  dialog.current.out1 = static_cast<uint16_t>(left + 1);
  dialog.current.out2 = static_cast<uint16_t>(left + 2);
  dialog.lists.List(kRightChannelList).Select(dialog.current.out2 - 1);
}

void SelectionChange(preferences_dialog& dialog, int list_id) {
  switch (list_id) {
    case kDriverList: ChangeDriver(dialog); break;
    case kOutputDeviceList: ChangeOutputDevice(dialog); break;
    case kSampleRateList: {
      const combo_list& rates = dialog.lists.List(kSampleRateList);
      if (rates.Selected() != combo_list::kNone) SetSettingText(dialog.current.sr, rates.SelectedText().c_str());
      break;
    }
    case kLeftChannelList: ChangeLeftChannel(dialog); break;
    case kRightChannelList: dialog.lists.List(kRightChannelList).Select(dialog.current.out2 - 1); break;
    case kMidiInputList: PickMidiPort(dialog, kMidiInputList, dialog.current.midi_indev, true); break;
    case kMidiOutputList: PickMidiPort(dialog, kMidiOutputList, dialog.current.midi_outdev, false); break;
    case kMidiInputChannelList: {
      const int chosen = dialog.lists.List(kMidiInputChannelList).Selected();
      // The MIDI input thread reads the filter while the dialog is open.
      if (chosen != combo_list::kNone) StoreInputChannel(dialog.current, static_cast<uint16_t>(chosen));
      break;
    }
    case kMidiOutputChannelList: {
      const int chosen = dialog.lists.List(kMidiOutputChannelList).Selected();
      if (chosen != combo_list::kNone) dialog.current.outchan = static_cast<uint16_t>(chosen);
      break;
    }
    default: break;
  }
}

// Cancel: the record as it was when the dialog opened, and with it what played then: the
// driver's audio object and its stream (or silence), and the MIDI ports, which a change made at
// once. What Apply started meanwhile counts, not what the record says now.
void PutBack(preferences_dialog& dialog) {
  const bool input_changed = std::strcmp(dialog.current.midi_indev, dialog.saved.midi_indev) != 0;
  const bool output_changed = std::strcmp(dialog.current.midi_outdev, dialog.saved.midi_outdev) != 0;
  CopySettings(dialog.current, dialog.saved);
  if (dialog.driver_remade) {
    dialog.devices.CreateAudioDriver();
    dialog.devices.ProbeAudioDevices();
    dialog.stream_as_opened = !dialog.stream_ran;
  }
  // Without Apply, the output device, rate and channels waited for OK: a stream that still
  // runs already plays the restored record.
  if (!dialog.stream_as_opened) {
    if (dialog.stream_ran)
      dialog.devices.StartAudio();
    else
      dialog.devices.StopAudio();
  }
  if (!dialog.devices.MidiObjectsExist()) return;
  if (input_changed) dialog.devices.OpenMidiInput(dialog.current.midi_indev);
  if (output_changed) dialog.devices.OpenMidiOutput(dialog.current.midi_outdev);
}

// Apply: the stream from the record as it is now. Whether that is what played at the opening
// is known from what started; a start that failed early leaves a former stream running.
void ApplyAudio(preferences_dialog& dialog) {
  if (dialog.devices.StartAudio())
    dialog.stream_as_opened = dialog.stream_ran && AudioSettingsEqual(dialog.current, dialog.saved);
  else
    dialog.stream_as_opened = !dialog.stream_ran && !dialog.devices.AudioStreamRunning();
}

void Command(preferences_dialog& dialog, int control_id) {
  switch (control_id) {
    case kOK:
      dialog.devices.StartAudio();
      ReopenMidiPorts(dialog);
      SelectCurrentRate(dialog);
      dialog.result = 1;
      break;
    case kApply:
      ApplyAudio(dialog);
      ReopenMidiPorts(dialog);
      SelectCurrentRate(dialog);
      break;
    case kCancel:
      dialog.result = 2;
      PutBack(dialog);
      break;
    case kDriverSettingsButton:
      if (dialog.current.driver == 1 && dialog.devices.DriverHasSettingsPanel(1) && dialog.devices.AudioStreamRunning())
        dialog.devices.OpenDriverSettingsPanel();
      break;
    default: break;
  }
}

}  // namespace

bool PreferencesDialogProc(preferences_dialog& dialog, preferences_message message, int control_id) {
  switch (message) {
    case preferences_message::create:
      // Devices come and go (a JACK server or MIDI source started later): ask again each time.
      dialog.devices.ProbeAudioDevices();
      dialog.devices.ListMidiPorts();
      dialog.stream_ran = dialog.devices.AudioStreamRunning();
      dialog.driver_remade = false;
      dialog.stream_as_opened = true;
      FillPreferences(dialog);
      CopySettings(dialog.saved, dialog.current);
      return true;
    case preferences_message::command:
      if (dialog.result == 0) Command(dialog, control_id);
      return true;
    case preferences_message::selection_change:
      if (dialog.result == 0) SelectionChange(dialog, control_id);
      return false;
  }
  return false;
}

void PreferencesDialogEnded(preferences_backend& devices, int result) {
  if (result == 1) devices.WriteSettingsFile();
}

void FillPreferences(preferences_dialog& dialog) {
  combo_list& drivers = dialog.lists.List(kDriverList);
  drivers.Clear();
  for (const char* name : kDriverNames) drivers.Add(name);
  drivers.Select(dialog.current.driver);
  FillAudioLists(dialog);
  FillMidiLists(dialog);
}

void FillAudioLists(preferences_dialog& dialog) {
  const int driver = dialog.lists.List(kDriverList).Selected();
  dialog.lists.EnableDriverSettings(driver > 0 && dialog.devices.DriverHasSettingsPanel(driver));

  combo_list& devices = dialog.lists.List(kOutputDeviceList);
  devices.Clear();
  const std::vector<unsigned> outputs = dialog.devices.AudioOutputIds();
  int chosen = 0;
  for (const unsigned id : outputs) {
    const std::string name = dialog.devices.AudioDeviceName(id);
    const int idx = devices.Add(name);
    if (std::strncmp(name.c_str(), dialog.current.outdev, kSettingsTextSize) == 0) chosen = idx;
  }
  devices.Select(chosen);
  if (!outputs.empty() && devices.Selected() != combo_list::kNone)
    FillOutputChannelLists(dialog, dialog.devices.AudioDeviceOutputChannels(outputs[static_cast<size_t>(devices.Selected())]));
  FillSampleRateList(dialog);
}

void FillOutputChannelLists(preferences_dialog& dialog, unsigned output_channels) {
  combo_list& left = dialog.lists.List(kLeftChannelList);
  combo_list& right = dialog.lists.List(kRightChannelList);
  left.Clear();
  right.Clear();
  // The left list lacks the last channel, so that left and left + 1 always exist.
  for (unsigned channel = 1; channel < output_channels; ++channel) left.Add(std::to_string(channel));
  for (unsigned channel = 1; channel <= output_channels; ++channel) right.Add(std::to_string(channel));
  left.Select(dialog.current.out1 - 1);
  right.Select(dialog.current.out2 - 1);
}

void FillSampleRateList(preferences_dialog& dialog) {
  combo_list& rates = dialog.lists.List(kSampleRateList);
  rates.Clear();
  for (unsigned rate : kSampleRates) rates.Add(std::to_string(rate));
  SelectCurrentRate(dialog);
}

bool FillMidiLists(preferences_dialog& dialog) {
  if (!dialog.devices.MidiObjectsExist()) return false;
  FillMidiPortList(dialog, dialog.lists.List(kMidiInputList), dialog.devices.MidiInputNames(), dialog.current.midi_indev);
  FillMidiPortList(dialog, dialog.lists.List(kMidiOutputList), dialog.devices.MidiOutputNames(),
                   dialog.current.midi_outdev);
  FillChannelList(dialog.lists.List(kMidiInputChannelList), LoadInputChannel(dialog.current));
  FillChannelList(dialog.lists.List(kMidiOutputChannelList), dialog.current.outchan);
  return true;
}

bool AudioSettingsEqual(const AppSettings& a, const AppSettings& b) {
  return a.driver == b.driver && SameText(a.indev, b.indev) && SameText(a.outdev, b.outdev) && SameText(a.sr, b.sr) &&
         SameText(a.iovs, b.iovs) && SameText(a.sigvs, b.sigvs) && a.in1 == b.in1 && a.in2 == b.in2 &&
         a.out1 == b.out1 && a.out2 == b.out2 && LoadMonoInput(a) == LoadMonoInput(b);
}

bool MidiSettingsEqual(const AppSettings& a, const AppSettings& b) {
  return SameText(a.midi_indev, b.midi_indev) && SameText(a.midi_outdev, b.midi_outdev) &&
         LoadInputChannel(a) == LoadInputChannel(b) && a.outchan == b.outchan;
}
