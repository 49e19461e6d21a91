// The preferences dialog's behaviour on its lists, with devices that record every call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_preferences_backend.h"
#include "preferences_logic.h"

using namespace preferences_ids;
using strings = std::vector<std::string>;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() : devices(current), dialog(devices, current, saved) {
    // The last number of each device is its output channel count. Devices with none, such as "Mic"
    // and "Capture Only", are left out of the output list.
    devices.SetDevices(0, {{"Default Device", 2, 2}, {"Mic", 2, 0}, {"USB Interface", 0, 8}});
    devices.SetDevices(1, {{"system", 2, 4}, {"Capture Only", 2, 0}, {"jack mono", 0, 1}});
  }

  // Opens the dialog, which asks for the devices again first; the log then starts afresh.
  void Open() {
    // The position of the log is recorded first, so only the calls made by this opening are
    // checked and removed. Entries made earlier stay.
    const auto before = static_cast<std::ptrdiff_t>(devices.log.size());
    // The create message is answered true.
    EXPECT_TRUE(PreferencesDialogProc(dialog, preferences_message::create, 0));
    ASSERT_GE(devices.log.size(), static_cast<size_t>(before) + 2);
    const auto asked = devices.log.begin() + before;
    // The opening's first two calls must be the device probe followed by the port listing. Both
    // are erased, so a test's later log checks see only what its own actions caused.
    EXPECT_EQ(strings(asked, asked + 2), (strings{"ProbeAudioDevices", "ListMidiPorts"}));
    devices.log.erase(asked, asked + 2);
  }
  void Press(int id) { EXPECT_TRUE(PreferencesDialogProc(dialog, preferences_message::command, id)); }
  void Pick(int list, int idx) {
    // The entry is selected as a user would select it, and the dialog is then told with a
    // selection_change message, which is answered false.
    dialog.lists.List(list).Select(idx);
    EXPECT_FALSE(PreferencesDialogProc(dialog, preferences_message::selection_change, list));
  }
  combo_list& List(int id) { return dialog.lists.List(id); }
  // The dialog's result and what the main window does with it.
  int End() {
    // The main window's step runs on the dialog's result. The tests show 1 after OK, 2 after
    // Cancel and 0 while the dialog is still open.
    PreferencesDialogEnded(devices, dialog.result);
    return dialog.result;
  }

  AppSettings current, saved;
  fake_preferences_backend devices;
  preferences_dialog dialog;
};

// Two records count as the same only when both their audio and their MIDI parts are equal.
bool Same(const AppSettings& a, const AppSettings& b) { return AudioSettingsEqual(a, b) && MidiSettingsEqual(a, b); }

TEST_F(PreferencesTest, OpeningFillsEveryListFromTheRecord) {
  Open();
  EXPECT_EQ(List(kDriverList).Entries(), (strings{"DirectSound", "ASIO"}));
  EXPECT_EQ(List(kDriverList).Selected(), 0);
  EXPECT_EQ(List(kOutputDeviceList).Entries(), (strings{"Default Device", "USB Interface"}));
  EXPECT_EQ(List(kOutputDeviceList).Selected(), 0);
  // A default record's rate, 96000, is the fourth of the six fixed rates.
  EXPECT_EQ(List(kSampleRateList).Entries(), (strings{"44100", "48000", "88200", "96000", "176400", "192000"}));
  EXPECT_EQ(List(kSampleRateList).SelectedText(), "96000");
  // The left channel list runs from 1 to one less than the output count, and the right list from 1
  // to the full count. With the default device's 2 outputs, left is {1} and right is {1, 2}.
  EXPECT_EQ(List(kLeftChannelList).Entries(), (strings{"1"}));
  EXPECT_EQ(List(kRightChannelList).Entries(), (strings{"1", "2"}));
  EXPECT_EQ(List(kMidiInputList).Entries(), (strings{"off", "Loop Port", "Keyboard In"}));
  EXPECT_EQ(List(kMidiOutputList).Entries(), (strings{"off", "Synth Out"}));
  // "all" comes first and the channels 1 to 16 follow, so an entry's index equals its channel
  // number.
  strings channels{"all"};
  for (int c = 1; c <= 16; ++c) channels.push_back(std::to_string(c));
  EXPECT_EQ(List(kMidiInputChannelList).Entries(), channels);
  EXPECT_EQ(List(kMidiOutputChannelList).Entries(), channels);
  EXPECT_EQ(List(kMidiInputList).Selected(), 0);
  EXPECT_EQ(List(kMidiInputChannelList).Selected(), 0);
  // Nothing is restarted, opened or written by opening the dialog with known ports.
  EXPECT_TRUE(devices.log.empty());
  EXPECT_TRUE(Same(saved, current));
  // For driver 0 the driver settings button stays disabled.
  EXPECT_FALSE(dialog.lists.DriverSettingsEnabled());
}

TEST_F(PreferencesTest, OkWithoutChangesRestartsTheStreamAndRewritesTheFile) {
  Open();
  const AppSettings before = current;
  // OK restarts the stream and then writes the file, even when nothing was changed.
  Press(kOK);
  EXPECT_EQ(End(), 1);
  EXPECT_EQ(devices.log, (strings{"StartAudio", "WriteSettingsFile"}));
  EXPECT_TRUE(Same(before, current));
}

TEST_F(PreferencesTest, ApplyRestartsWithoutWritingAndTheDialogStaysOpen) {
  Open();
  // Each Apply restarts the stream. Neither of them writes the file, and the result stays 0.
  Press(kApply);
  Press(kApply);
  EXPECT_EQ(End(), 0);
  EXPECT_EQ(devices.log, (strings{"StartAudio", "StartAudio"}));
}

TEST_F(PreferencesTest, OkAndApplyShowTheRateTheStreamStartedWith) {
  struct rate_case {
    const char* started;
    int button;
    const char* shown;  // empty: no entry selected
  } cases[] = {{"48000", kApply, "48000"}, {"192000", kOK, "192000"}, {"22050", kApply, ""}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.started);
    // The record and the result are reset for each case, so every case opens a fresh dialog on
    // default values.
    current = AppSettings();
    dialog.result = 0;
    Open();
    // The fake changes the record's rate as the stream starts. The rate list then shows the rate
    // that really started. 22050 is not among the fixed rates, so nothing is selected for it.
    devices.on_start = [&](AppSettings& s) { SetSettingText(s.sr, c.started); };
    Press(c.button);
    EXPECT_EQ(List(kSampleRateList).SelectedText(), c.shown);
    EXPECT_STREQ(current.sr, c.started);
  }
}

TEST_F(PreferencesTest, CancelPutsTheRecordBackWithoutRestartingAnything) {
  current.inchan = 3;
  Open();
  const AppSettings before = current;
  Pick(kOutputDeviceList, 1);
  // The USB device has 8 outputs, so the left list holds 1 to 7. Index 4 is channel 5.
  Pick(kLeftChannelList, 4);
  Pick(kSampleRateList, 0);
  // Index 0 of a channel list is "all", which is stored as 0. Index 16 is channel 16.
  Pick(kMidiInputChannelList, 0);
  Pick(kMidiOutputChannelList, 16);
  EXPECT_STREQ(current.outdev, "USB Interface");
  EXPECT_EQ(current.out1, 5);
  EXPECT_STREQ(current.sr, "44100");
  EXPECT_EQ(current.inchan, 0);  // the input filter changes at once
  EXPECT_EQ(current.outchan, 16);
  // Cancel gives result 2 and puts back every field that the picks changed, without calling the
  // backend.
  Press(kCancel);
  EXPECT_EQ(End(), 2);
  EXPECT_TRUE(Same(before, current));
  EXPECT_TRUE(devices.log.empty());
}

TEST_F(PreferencesTest, ChangingTheDriverStopsTheStreamAtOnceAndListsTheNewDevices) {
  current.out1 = 3, current.out2 = 4;
  Open();
  ASSERT_TRUE(devices.running);
  Pick(kDriverList, 1);
  // The new driver is created and probed at once, and the running stream is stopped.
  EXPECT_EQ(devices.log, (strings{"CreateAudioDriver 1", "ProbeAudioDevices"}));
  EXPECT_FALSE(devices.running);
  EXPECT_EQ(current.driver, 1);
  // Both the input and output device move to the new driver's first device, and the channels reset
  // to 1 and 2. With "system"'s 4 outputs the left list is {1, 2, 3}.
  EXPECT_STREQ(current.indev, "system");
  EXPECT_STREQ(current.outdev, "system");
  EXPECT_EQ(current.out1, 1);
  EXPECT_EQ(current.out2, 2);
  EXPECT_EQ(List(kOutputDeviceList).Entries(), (strings{"system", "jack mono"}));
  EXPECT_EQ(List(kOutputDeviceList).Selected(), 0);
  EXPECT_EQ(List(kLeftChannelList).Entries(), (strings{"1", "2", "3"}));
  EXPECT_EQ(List(kLeftChannelList).Selected(), 0);
  EXPECT_EQ(List(kRightChannelList).Selected(), 1);
  // Picking the driver that is already loaded changes nothing.
  Pick(kDriverList, 1);
  EXPECT_EQ(devices.Count("CreateAudioDriver 1"), 1);
}

TEST_F(PreferencesTest, CancelAfterADriverChangeBringsBackTheDriverAndTheStreamThatPlayed) {
  struct cancel_case {
    const char* name;
    bool ran;           // a stream ran when the dialog opened
    bool back;          // the user picked the first driver again before Cancel
    bool apply;         // Apply on the new driver before Cancel
  } cases[] = {
      {"playing", true, false, false},
      {"playing, Apply first", true, false, true},
      {"playing, driver picked back", true, true, false},
      {"silent", false, false, false},
  };
  for (const cancel_case& c : cases) {
    SCOPED_TRACE(c.name);
    current = AppSettings();
    SetSettingText(current.outdev, "USB Interface");
    SetSettingText(current.sr, "48000");
    current.out1 = 3, current.out2 = 4;
    // Driver 0 is loaded and probed directly, outside the dialog, so that the case starts from a
    // stream that is known to run or to be silent.
    devices.CreateAudioDriver();
    devices.ProbeAudioDevices();
    devices.running = false;
    if (c.ran) {
      ASSERT_TRUE(devices.StartAudio());
    }
    const AppSettings before = current;
    dialog.result = 0;
    Open();
    // The log is cleared after opening, so the checks below cover only the driver change, Apply
    // and Cancel.
    devices.log.clear();
    Pick(kDriverList, 1);
    if (c.apply) Press(kApply);
    if (c.back) Pick(kDriverList, 0);
    Press(kCancel);
    EXPECT_EQ(End(), 2);
    EXPECT_TRUE(Same(before, current));
    // The object of the driver in the record again, its devices listed, and the stream it played.
    EXPECT_EQ(devices.loaded_driver, 0);
    // The last call of Cancel is the restart when a stream had been running. Otherwise it is the
    // probe that lists driver 0's devices again.
    EXPECT_EQ(devices.log.back(), c.ran ? "StartAudio" : "ProbeAudioDevices");
    EXPECT_EQ(devices.running, c.ran);
    if (c.ran) {
      EXPECT_EQ(devices.played_driver, 0);
      EXPECT_TRUE(Same(before, devices.played));
    }
    // The next OK starts what the record names, on the driver it names.
    preferences_dialog again(devices, current, saved);
    PreferencesDialogProc(again, preferences_message::create, 0);
    EXPECT_EQ(again.lists.List(kDriverList).Selected(), 0);
    EXPECT_EQ(again.lists.List(kOutputDeviceList).SelectedText(), "USB Interface");
    PreferencesDialogProc(again, preferences_message::command, kOK);
    EXPECT_TRUE(devices.running);
    EXPECT_EQ(devices.played_driver, 0);
    EXPECT_TRUE(Same(before, devices.played));
  }
}

TEST_F(PreferencesTest, CancelAfterApplyPlaysTheRecordAsItWasAgain) {
  SetSettingText(current.sr, "48000");
  Open();
  const AppSettings before = current;
  Pick(kSampleRateList, 0);
  Pick(kOutputDeviceList, 1);
  Press(kApply);
  // Apply started the picked rate.
  EXPECT_STREQ(devices.played.sr, "44100");
  Press(kCancel);
  EXPECT_TRUE(Same(before, current));
  // One start comes from Apply and one from Cancel. Going back to the opening's stream needs no
  // new driver 0.
  EXPECT_EQ(devices.Count("StartAudio"), 2);
  EXPECT_EQ(devices.Count("CreateAudioDriver 0"), 0);
  EXPECT_TRUE(Same(before, devices.played));
}

TEST_F(PreferencesTest, CancelPutsBackTheStreamOfTheOpeningWhateverApplyStartedMeanwhile) {
  constexpr int kDeviceA = 0, kDeviceX = 1;  // "Default Device" (the record's), "USB Interface"
  struct cancel_case {
    const char* name;
    bool ran;               // a stream ran when the dialog opened
    // Steps mix device indices with kApply, so this loop can tell them apart only as long as
    // kApply is neither 0 nor 1.
    std::vector<int> steps;  // an output device to pick, or kApply
    bool apply_starts;      // whether the streams Apply asks for start
    strings on_cancel;      // what Cancel does to the stream
  } cases[] = {
      {"Apply X", true, {kDeviceX, kApply}, true, {"StartAudio"}},
      {"Apply X, pick A", true, {kDeviceX, kApply, kDeviceA}, true, {"StartAudio"}},
      {"Apply X, Apply A", true, {kDeviceX, kApply, kDeviceA, kApply}, true, {}},
      {"Apply X that fails", true, {kDeviceX, kApply}, false, {"StartAudio"}},
      {"silent, Apply", false, {kApply}, true, {"StopAudio"}},
      {"silent, Apply X, pick A", false, {kDeviceX, kApply, kDeviceA}, true, {"StopAudio"}},
      {"silent, Apply that fails", false, {kApply}, false, {}},
  };
  for (const cancel_case& c : cases) {
    SCOPED_TRACE(c.name);
    current = AppSettings();
    devices.running = c.ran;
    devices.played = AppSettings();
    // The fake's StartAudio succeeds or fails according to this flag during the steps. It is set
    // back to true before Cancel.
    devices.start_succeeds = c.apply_starts;
    dialog.result = 0;
    Open();
    const AppSettings before = current;
    for (const int step : c.steps) {
      if (step == kApply)
        Press(kApply);
      else
        Pick(kOutputDeviceList, step);
    }
    devices.start_succeeds = true;  // the device of the opening still plays
    devices.log.clear();
    Press(kCancel);
    EXPECT_EQ(End(), 2);
    EXPECT_TRUE(Same(before, current));
    // Cancel does only what is needed to bring back the opening's state. It restarts when a
    // different stream ran or one was asked for. It calls nothing when the last Apply already
    // restored device A. It stops a stream that Apply had started on a silent opening. It does
    // nothing after a failed Apply on a silent opening.
    EXPECT_EQ(devices.log, c.on_cancel);
    // What plays is what played at the opening: the record's device, or nothing.
    EXPECT_EQ(devices.running, c.ran);
    if (c.ran) {
      EXPECT_STREQ(devices.played.outdev, "Default Device");
      EXPECT_TRUE(AudioSettingsEqual(before, devices.played));
    }
  }
}

TEST_F(PreferencesTest, OutputDeviceChangeResetsTheChannelsAndWaitsForOk) {
  current.out1 = 2, current.out2 = 3;
  devices.SetDevices(0, {{"Default Device", 0, 4}, {"USB Interface", 0, 8}});
  Open();
  // A saved left channel of 2 selects index 1.
  EXPECT_EQ(List(kLeftChannelList).Selected(), 1);
  Pick(kOutputDeviceList, 1);
  EXPECT_STREQ(current.outdev, "USB Interface");
  // A device change resets the channels to 1 and 2. With 8 outputs the lists hold 7 and 8 entries,
  // and the device is not restarted until OK.
  EXPECT_EQ(current.out1, 1);
  EXPECT_EQ(current.out2, 2);
  EXPECT_EQ(List(kLeftChannelList).Count(), 7);
  EXPECT_EQ(List(kRightChannelList).Count(), 8);
  EXPECT_EQ(List(kOutputDeviceList).Selected(), 1);
  EXPECT_TRUE(devices.log.empty());
}

TEST_F(PreferencesTest, SavedOutputDeviceSelectsItsLastEqualEntryOrTheFirst) {
  struct device_case {
    const char* outdev;
    int selected;
  } cases[] = {{"Twin", 2}, {"Other", 0}, {"twin", 0}};
  devices.SetDevices(0, {{"Default Device", 0, 2}, {"Twin", 0, 2}, {"Twin", 0, 2}});
  for (const device_case& c : cases) {
    SCOPED_TRACE(c.outdev);
    SetSettingText(current.outdev, c.outdev);
    Open();
    EXPECT_EQ(List(kOutputDeviceList).Selected(), c.selected);
  }
}

TEST_F(PreferencesTest, OutputChannelListsFollowTheDeviceAndTheRightFollowsTheLeft) {
  struct channel_case {
    unsigned channels;
    uint16_t out1, out2;
    strings left, right;
    int left_selected, right_selected;
  } cases[] = {
      {2, 1, 2, {"1"}, {"1", "2"}, 0, 1},
      {1, 1, 2, {}, {"1"}, -1, -1},
      {4, 3, 4, {"1", "2", "3"}, {"1", "2", "3", "4"}, 2, 3},
      {2, 5, 6, {"1"}, {"1", "2"}, -1, -1},  // saved channels the device lacks select nothing
  };
  for (const channel_case& c : cases) {
    SCOPED_TRACE(c.channels);
    current.out1 = c.out1, current.out2 = c.out2;
    devices.SetDevices(0, {{"Default Device", 0, c.channels}});
    Open();
    EXPECT_EQ(List(kLeftChannelList).Entries(), c.left);
    EXPECT_EQ(List(kRightChannelList).Entries(), c.right);
    EXPECT_EQ(List(kLeftChannelList).Selected(), c.left_selected);
    EXPECT_EQ(List(kRightChannelList).Selected(), c.right_selected);
  }
}

TEST_F(PreferencesTest, RightChannelCannotBeChosenOnItsOwn) {
  Open();
  Pick(kLeftChannelList, 0);
  // Choosing a left channel moves the right one to the next channel.
  EXPECT_EQ(List(kRightChannelList).Selected(), 1);
  // A pick in the right list is undone and the right list stays at left plus one. The record is
  // left at 1 and 2.
  Pick(kRightChannelList, 0);
  EXPECT_EQ(List(kRightChannelList).Selected(), 1);
  EXPECT_EQ(current.out1, 1);
  EXPECT_EQ(current.out2, 2);

  devices.SetDevices(0, {{"Default Device", 0, 8}});
  Open();
  // With 8 outputs, left index 5 is channel 6, so the right becomes 7.
  Pick(kLeftChannelList, 5);
  EXPECT_EQ(current.out1, 6);
  EXPECT_EQ(current.out2, 7);
  EXPECT_EQ(List(kRightChannelList).SelectedText(), "7");
}

TEST_F(PreferencesTest, RateListSelectsOnlyAnEqualEntry) {
  struct rate_case {
    const char* sr;
    int selected;
  } cases[] = {{"96000", 3}, {"44100", 0}, {"192000", 5}, {"22050", -1}, {"9600", -1}, {"", -1}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.sr);
    SetSettingText(current.sr, c.sr);
    Open();
    EXPECT_EQ(List(kSampleRateList).Selected(), c.selected);
  }
  // A pick writes the entry's text into the record's rate.
  Pick(kSampleRateList, 4);
  EXPECT_STREQ(current.sr, "176400");
}

TEST_F(PreferencesTest, MidiPortChangeOpensAtOnceAndCancelOpensTheFormerPortsAgain) {
  struct port_case {
    const char* indev;
    const char* outdev;
    strings reopened;  // what Cancel opens
  } cases[] = {
      {"off", "off", {"OpenMidiInput off", "OpenMidiOutput off"}},
      {"Loop Port", "Synth Out", {"OpenMidiInput Loop Port"}},
  };
  for (const port_case& c : cases) {
    SCOPED_TRACE(c.indev);
    SetSettingText(current.midi_indev, c.indev);
    SetSettingText(current.midi_outdev, c.outdev);
    dialog.result = 0;
    Open();
    devices.log.clear();
    // Each port pick opens that port at once.
    Pick(kMidiInputList, 2);
    Pick(kMidiOutputList, 1);
    EXPECT_STREQ(current.midi_indev, "Keyboard In");
    EXPECT_STREQ(current.midi_outdev, "Synth Out");
    EXPECT_EQ(devices.log, (strings{"OpenMidiInput Keyboard In", "OpenMidiOutput Synth Out"}));
    devices.log.clear();
    Press(kCancel);
    EXPECT_EQ(End(), 2);
    EXPECT_STREQ(current.midi_indev, c.indev);
    EXPECT_STREQ(current.midi_outdev, c.outdev);
    // Only a port that changed opens again; the stream is not touched.
    EXPECT_EQ(devices.log, c.reopened);
  }
}

TEST_F(PreferencesTest, SavedPortsAreFoundIgnoringCaseAndMissingOnesShowAsOffButStaySaved) {
  struct port_case {
    const char* indev;
    const char* outdev;
    int in_selected, out_selected;
    const char* indev_after;
    const char* outdev_after;
    int writes;
  } cases[] = {
      {"Loop Port", "Synth Out", 1, 1, "Loop Port", "Synth Out", 0},
      {"LOOP PORT", "synth out", 1, 1, "LOOP PORT", "synth out", 0},
      {"Gone Port", "Synth Out", 0, 1, "Gone Port", "Synth Out", 0},
      {"no input", "no output", 0, 0, "off", "off", 2},  // a file without the keys
      {"Loop", "Synth Out Two", 0, 0, "Loop", "Synth Out Two", 0},  // the search is for the whole text
  };
  for (const port_case& c : cases) {
    SCOPED_TRACE(c.indev);
    SetSettingText(current.midi_indev, c.indev);
    SetSettingText(current.midi_outdev, c.outdev);
    devices.log.clear();
    Open();
    EXPECT_EQ(List(kMidiInputList).Selected(), c.in_selected);
    EXPECT_EQ(List(kMidiOutputList).Selected(), c.out_selected);
    EXPECT_STREQ(current.midi_indev, c.indev_after);
    EXPECT_STREQ(current.midi_outdev, c.outdev_after);
    // The file is written twice only for the pair that is replaced by "off". For the others the
    // record's text stays as it was and nothing is written.
    EXPECT_EQ(devices.Count("WriteSettingsFile"), c.writes);
    // Cancel restores the same record.
    EXPECT_TRUE(MidiSettingsEqual(saved, current));
  }
}

TEST_F(PreferencesTest, MidiListsStayEmptyWithoutMidiObjects) {
  // Without MIDI objects, all four MIDI lists stay empty and no call is made. The record's port
  // name is kept, and the audio lists are still filled.
  devices.midi_objects = false;
  SetSettingText(current.midi_indev, "Gone Port");
  Open();
  for (int id : {kMidiInputList, kMidiOutputList, kMidiInputChannelList, kMidiOutputChannelList})
    EXPECT_EQ(List(id).Count(), 0) << id;
  EXPECT_STREQ(current.midi_indev, "Gone Port");
  EXPECT_TRUE(devices.log.empty());
  EXPECT_EQ(List(kOutputDeviceList).Count(), 2);
}

TEST_F(PreferencesTest, MidiChannelsSelectTheirIndex) {
  current.inchan = 10, current.outchan = 16;
  Open();
  EXPECT_EQ(List(kMidiInputChannelList).SelectedText(), "10");
  EXPECT_EQ(List(kMidiOutputChannelList).SelectedText(), "16");
  // Index 1 stores channel 1, and index 0 stores "all" as 0.
  Pick(kMidiInputChannelList, 1);
  Pick(kMidiOutputChannelList, 0);
  EXPECT_EQ(LoadInputChannel(current), 1);
  EXPECT_EQ(current.outchan, 0);
  EXPECT_TRUE(devices.log.empty());
}

TEST_F(PreferencesTest, EachOpeningListsTheDevicesAsTheyAreNow) {
  // The program started before the JACK server and the MIDI source.
  current.driver = 1;
  devices.loaded_driver = 1;
  // Driver 1 is loaded but has no devices, and only "off" is listed for MIDI input.
  devices.SetDevices(1, {});
  devices.midi_inputs = {"off"};
  Open();
  EXPECT_EQ(List(kOutputDeviceList).Count(), 0);
  EXPECT_EQ(List(kMidiInputList).Entries(), (strings{"off"}));
  Press(kCancel);
  devices.SetDevices(1, {{"system", 2, 2}});
  devices.midi_inputs = {"off", "system:midi_capture_1"};
  // A new dialog probes again when it is created, so it lists the devices added since the first
  // opening.
  preferences_dialog again(devices, current, saved);
  EXPECT_TRUE(PreferencesDialogProc(again, preferences_message::create, 0));
  EXPECT_EQ(again.lists.List(kOutputDeviceList).Entries(), (strings{"system"}));
  EXPECT_EQ(again.lists.List(kMidiInputList).Entries(), (strings{"off", "system:midi_capture_1"}));
}

TEST_F(PreferencesTest, AnInputChannelPastSixteenShowsAsAll) {
  // Any stored input channel past 16, up to the largest 16-bit value, selects "all".
  for (uint16_t stored : {17, 4464, 65535}) {
    StoreInputChannel(current, stored);
    preferences_dialog shown(devices, current, saved);
    PreferencesDialogProc(shown, preferences_message::create, 0);
    EXPECT_EQ(shown.lists.List(kMidiInputChannelList).SelectedText(), "all") << stored;
  }
}

TEST_F(PreferencesTest, PortThatFailsToOpenShowsAsOff) {
  // Opening this port fails in the fake.
  devices.failing_port = "Keyboard In";
  Open();
  Pick(kMidiInputList, 2);
  EXPECT_EQ(devices.log, (strings{"OpenMidiInput Keyboard In"}));
  // After the failed open, both the record and the list fall back to "off".
  EXPECT_STREQ(current.midi_indev, "off");
  EXPECT_EQ(List(kMidiInputList).Selected(), 0);
}

TEST_F(PreferencesTest, DriverSettingsButtonOnlyWhereTheDriverHasAPanel) {
  struct button_case {
    uint16_t driver;
    bool has_panel, running, enabled, opens;
  } cases[] = {
      {0, false, true, false, false}, {0, true, true, false, false}, {1, false, true, false, false},
      {1, true, true, true, true},    {1, true, false, true, false},
  };
  for (const button_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << c.has_panel << c.running);
    current.driver = c.driver;
    devices.jack_has_panel = c.has_panel;
    devices.running = c.running;
    devices.log.clear();
    dialog.result = 0;
    Open();
    EXPECT_EQ(dialog.lists.DriverSettingsEnabled(), c.enabled);
    Press(kDriverSettingsButton);
    EXPECT_EQ(devices.Count("OpenDriverSettingsPanel"), c.opens ? 1 : 0);
  }
}

TEST_F(PreferencesTest, UnknownDriverSelectsNothing) {
  // Driver 7 is not among the two entries, so nothing is selected and the button stays disabled.
  current.driver = 7;
  Open();
  EXPECT_EQ(List(kDriverList).Selected(), -1);
  EXPECT_FALSE(dialog.lists.DriverSettingsEnabled());
}

TEST(PreferencesSettingsEqual, EveryCompatibleFieldCounts) {
  using change = void (*)(AppSettings&);
  // Each case changes one field of b. That change must break exactly one of the two comparisons:
  // the audio one for audio fields and the MIDI one for the rest.
  struct field_case {
    const char* name;
    change apply;
    bool audio;
  } cases[] = {
      {"driver", [](AppSettings& s) { s.driver = 1; }, true},
      {"indev", [](AppSettings& s) { SetSettingText(s.indev, "x"); }, true},
      {"outdev", [](AppSettings& s) { SetSettingText(s.outdev, "default device"); }, true},
      {"sr", [](AppSettings& s) { SetSettingText(s.sr, "48000"); }, true},
      {"iovs", [](AppSettings& s) { SetSettingText(s.iovs, "512"); }, true},
      {"sigvs", [](AppSettings& s) { SetSettingText(s.sigvs, "32"); }, true},
      {"in1", [](AppSettings& s) { s.in1 = 3; }, true},
      {"in2", [](AppSettings& s) { s.in2 = 3; }, true},
      {"out1", [](AppSettings& s) { s.out1 = 3; }, true},
      {"out2", [](AppSettings& s) { s.out2 = 3; }, true},
      {"monoinput", [](AppSettings& s) { s.monoinput = 1; }, true},
      {"midi_indev", [](AppSettings& s) { SetSettingText(s.midi_indev, "OFF"); }, false},
      {"midi_outdev", [](AppSettings& s) { SetSettingText(s.midi_outdev, "x"); }, false},
      {"inchan", [](AppSettings& s) { s.inchan = 1; }, false},
      {"outchan", [](AppSettings& s) { s.outchan = 1; }, false},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings a, b;
    c.apply(b);
    EXPECT_EQ(AudioSettingsEqual(a, b), !c.audio);
    EXPECT_EQ(MidiSettingsEqual(a, b), c.audio);
  }
  AppSettings a, b;
  // Two default records are equal in both their parts.
  EXPECT_TRUE(AudioSettingsEqual(a, b) && MidiSettingsEqual(a, b));
}

TEST(PreferencesModel, FindExactIgnoresCaseButNotLength) {
  combo_list list;
  for (const char* entry : {"off", "Port A", "port a", "Port AB"}) list.Add(entry);
  // The search ignores case and returns the first match: "Port A" at index 1, not "port a" at 2.
  EXPECT_EQ(list.FindExact("PORT A"), 1);
  EXPECT_EQ(list.FindExact("Port AB"), 3);
  // A prefix, an empty text and a null pointer all give -1.
  EXPECT_EQ(list.FindExact("Port"), -1);
  EXPECT_EQ(list.FindExact(""), -1);
  EXPECT_EQ(list.FindExact(nullptr), -1);
  // An index past the end leaves nothing selected.
  list.Select(9);
  EXPECT_EQ(list.Selected(), -1);
  list.Select(3);
  EXPECT_EQ(list.SelectedText(), "Port AB");
  // Clear also drops the selection.
  list.Clear();
  EXPECT_EQ(list.Selected(), -1);
}

}  // namespace
