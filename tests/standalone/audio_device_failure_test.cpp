// The program's devices against a JACK server with the dummy driver, driven in process: no
// server at start, a server killed under a running stream and started again, a saved device or
// MIDI port that is not there. The program lives, says so in one line, shows what is really
// open, and plays again once the preferences' OK finds a server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <RtAudio.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio_devices.h"
#include "jack_clients.h"
#include "jack_harness.h"
#include "midi_ports.h"
#include "preferences_logic.h"
#include "pulse_server.h"
#include "recording_plug.h"
#include "shell_backend.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 256;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The audio object and its device lists go, as at the program's end.
void EndAudio() {
  CloseAudioStream();
  delete audio_object;
  audio_object = nullptr;
  audio_device_names.clear();
  audio_output_ids.clear();
  audio_input_ids.clear();
}

class AppJackDevices : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    static int count = 0;
    server_name = "varnix-dev-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    setenv("JACK_DEFAULT_SERVER", server_name.c_str(), 1);
    settings.driver = 1;
    SetSettingText(settings.outdev, jack_test_client::kName);
    SetSettingText(settings.indev, jack_test_client::kName);
    SetSettingText(settings.sr, "48000");
    SetSettingText(settings.iovs, "256");
    SetSettingText(settings.sigvs, "32");
  }
  void TearDown() override {
    CloseMidiPorts();
    EndAudio();
    midi_input_names.clear();
    midi_output_names.clear();
    tester.reset();
    server.reset();
    unsetenv("JACK_DEFAULT_SERVER");
    ShellTest::TearDown();
  }

  void StartServer() {
    server = std::make_unique<jack_server>(server_name, kRate, kPeriod);
    ASSERT_TRUE(server->Ready()) << "jackd did not start";
    tester = std::make_unique<jack_test_client>(server_name);
    ASSERT_TRUE(tester->Ok());
  }

  // What OK in the preferences does, after the dialog has probed the devices on opening.
  bool PressOk() {
    ProbeAudioDevices();
    ListMidiPorts();
    return StartAudio();
  }

  // A server, the program playing on it, and the test keyboard as its MIDI input.
  void StartPlayingWithTheKeyboard() {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    SetSettingText(settings.midi_indev, jack_test_client::kMidiPort);
    ASSERT_TRUE(CreateAudioDriver());
    ListMidiPorts();
    ASSERT_TRUE(OpenMidiInput(settings.midi_indev));
    ASSERT_TRUE(PressOk());
  }

  // File > Preferences..., then OK, as the program's dialog does them on the shell's devices.
  void PreferencesOk() {
    shell_backend backend;
    AppSettings restore;
    preferences_dialog dialog(backend, settings, restore);
    PreferencesDialogProc(dialog, preferences_message::create, 0);
    PreferencesDialogProc(dialog, preferences_message::command, preferences_ids::kOK);
  }

  // What the program connected or closed shows to the test's own clients.
  void SettleGraph() { ASSERT_TRUE(tester->WaitForCycles(3, 10000)); }

  // Messages the plug-in object has been handed so far.
  size_t MidiHandedOver() {
    critical_section_guard lock(recorder.mMutex);
    return recorder.midi.size();
  }

  // The stream plays into the test client: sound after the silent start.
  void ExpectSound() {
    ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000)) << server->Log();
    float peak = 0;
    for (float x : tester->Left()) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.2f);
  }

  // Sound again from frame `from` on, a hundred periods of it.
  void ExpectSoundFrom(int64_t from) {
    ASSERT_TRUE(tester->WaitForFrames(from + 100 * kPeriod, 20000)) << server->Log();
    const std::vector<float> left = tester->Left();
    float peak = 0;
    for (size_t i = static_cast<size_t>(from); i < left.size(); ++i) peak = std::max(peak, std::fabs(left[i]));
    EXPECT_GT(peak, 0.2f);
  }

  // Calls the main window's watch until it says no stream runs (bounded).
  bool WatchUntilStopped() {
    for (int i = 0; i < 1000; ++i) {
      if (!WatchAudioStream()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string server_name;
  std::unique_ptr<jack_server> server;
  std::unique_ptr<jack_test_client> tester;
};

TEST_F(AppJackDevices, AServerKilledUnderTheStreamIsToldOnceAndOkPlaysAgainOnANewServer) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(CreateAudioDriver());
  ASSERT_TRUE(PressOk());
  ASSERT_NO_FATAL_FAILURE(ExpectSound());
  // Several rounds: the server's end races the library's own threads.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    testing::internal::CaptureStderr();
    server.reset();  // ends jackd under the running stream
    const bool stopped = WatchUntilStopped();
    for (int i = 0; i < 5; ++i) WatchAudioStream();
    tester.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(AudioStreamRunning());
    EXPECT_EQ(count_of(err, "the JACK server stopped the audio stream"), 1) << err;

    // OK with no server: no stream, and a line that says so.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PressOk());
    const std::string no_server = testing::internal::GetCapturedStderr();
    EXPECT_NE(no_server.find("no JACK server is running"), std::string::npos) << no_server;

    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(PressOk()) << server->Log();
    ASSERT_NO_FATAL_FAILURE(ExpectSound());
  }
}

TEST_F(AppJackDevices, AJackMidiInputComesBackWithTheAudioWhenOkFindsANewServer) {
  ASSERT_NO_FATAL_FAILURE(StartPlayingWithTheKeyboard());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(tester->WaitForMidiConnection(10000));
    ASSERT_NO_FATAL_FAILURE(ExpectSound());
    // A note from the keyboard reaches the plug-in object. The server drops a note that our
    // client read late: the keyboard plays it again until it arrives.
    const size_t before = MidiHandedOver();
    EXPECT_GE(tester->SendUntil({0x90, 60, 100}, [&] { return MidiHandedOver() > before; }), 0);
    EXPECT_GT(MidiHandedOver(), before);
    // The output list does not offer the program's own input.
    ListMidiPorts();
    EXPECT_EQ(FindMidiOutputPort(("RtMidi Input Client " + std::to_string(getpid()) + ":RtMidi Input").c_str()), -1);

    server.reset();  // the objects made on it go with it
    ASSERT_TRUE(WatchUntilStopped());
    tester.reset();
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Another RtMidi program takes the library's own names on the new server before OK.
    jack_midi_client other(server_name, "RtMidi Input Client", "RtMidi Input");
    ASSERT_TRUE(other.Ok());
    PreferencesOk();
    EXPECT_TRUE(AudioStreamRunning()) << server->Log();
    EXPECT_TRUE(tester->WaitForMidiConnection(10000));
    // The dialog showed the port, and OK brought it back: the record still names it.
    EXPECT_STREQ(settings.midi_indev, jack_test_client::kMidiPort);
  }
  // "off" after one more server: the object of the dead one goes without a call into it.
  server.reset();
  ASSERT_TRUE(WatchUntilStopped());
  tester.reset();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ListMidiPorts();
  EXPECT_TRUE(OpenMidiInput("off"));
  EXPECT_EQ(midi_input_object, nullptr);
}

TEST_F(AppJackDevices, CancelAfterADriverChangePlaysOnJackAsBeforeAndOkStillFindsTheServer) {
  // The other driver finds no sound server of its own.
  setenv("PULSE_SERVER", "unix:/nonexistent/varnix-no-pulse", 1);
  ASSERT_NO_FATAL_FAILURE(StartPlayingWithTheKeyboard());
  ASSERT_NO_FATAL_FAILURE(ExpectSound());
  const AppSettings before = settings;

  shell_backend backend;
  AppSettings restore;
  preferences_dialog dialog(backend, settings, restore);
  testing::internal::CaptureStderr();
  PreferencesDialogProc(dialog, preferences_message::create, 0);
  dialog.lists.List(preferences_ids::kDriverList).Select(0);
  PreferencesDialogProc(dialog, preferences_message::selection_change, preferences_ids::kDriverList);
  EXPECT_FALSE(AudioStreamRunning());
  PreferencesDialogProc(dialog, preferences_message::command, preferences_ids::kCancel);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PULSE_SERVER");
  EXPECT_EQ(dialog.result, 2);
  EXPECT_TRUE(AudioSettingsEqual(before, settings) && MidiSettingsEqual(before, settings));
  // The JACK stream again, into the same client, with the keyboard still connected.
  ASSERT_TRUE(AudioStreamRunning()) << err;
  ASSERT_NE(audio_object, nullptr);
  EXPECT_EQ(audio_object->getCurrentApi(), RtAudio::UNIX_JACK);
  ExpectSoundFrom(tester->Recorded());
  EXPECT_EQ(err.find("no JACK server"), std::string::npos) << err;

  // A later OK plays on the running server without a word of a missing one.
  testing::internal::CaptureStderr();
  PreferencesOk();
  err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(AudioStreamRunning()) << err;
  EXPECT_EQ(err.find("no JACK server"), std::string::npos) << err;
  EXPECT_EQ(err.find("no audio stream"), std::string::npos) << err;
  EXPECT_TRUE(tester->WaitForMidiConnection(10000));
}

TEST_F(AppJackDevices, CancelAfterApplyPutsBackWhatPlayedWhenThePreferencesOpened) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(CreateAudioDriver());
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing on the tester" : "silent");
    if (playing) {
      ASSERT_TRUE(PressOk());
      ASSERT_TRUE(tester->WaitForAudioConnection(10000));
    }
    const AppSettings before = settings;
    shell_backend backend;
    AppSettings restore;
    preferences_dialog dialog(backend, settings, restore);
    PreferencesDialogProc(dialog, preferences_message::create, 0);
    combo_list& outputs = dialog.lists.List(preferences_ids::kOutputDeviceList);
    auto pick = [&](const char* device) {
      outputs.Select(outputs.FindExact(device));
      ASSERT_EQ(outputs.SelectedText(), device);
      PreferencesDialogProc(dialog, preferences_message::selection_change, preferences_ids::kOutputDeviceList);
    };
    // The server's own device, applied; then the first device picked again, and Cancel.
    ASSERT_NO_FATAL_FAILURE(pick("system"));
    PreferencesDialogProc(dialog, preferences_message::command, preferences_ids::kApply);
    ASSERT_TRUE(AudioStreamRunning());
    ASSERT_NO_FATAL_FAILURE(pick(jack_test_client::kName));
    testing::internal::CaptureStderr();
    PreferencesDialogProc(dialog, preferences_message::command, preferences_ids::kCancel);
    for (int i = 0; i < 5; ++i) WatchAudioStream();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(AudioSettingsEqual(before, settings));
    EXPECT_EQ(AudioStreamRunning(), playing);
    if (playing) {
      // Into the tester again, and heard there.
      ASSERT_TRUE(tester->WaitForAudioConnection(10000));
      ExpectSoundFrom(tester->Recorded());
    } else {
      // Silence again, and no word of a stream that stopped by itself.
      EXPECT_EQ(err.find("stopped"), std::string::npos) << err;
    }
    CloseAudioStream();
  }
}

// The test's end of the server at one step of OK; the test's own clients go first.
struct ending_at_step {
  static inline int step = -1;
  static inline int steps_seen = 0;
  static inline std::vector<std::string> names;
  static inline std::function<void()> end;
  static void seam(const char* name) {
    names.push_back(name);
    if (steps_seen++ == step && end) end();
  }
};

TEST_F(AppJackDevices, TheServerEndingAtAnyStepOfOkLeavesTheProgramWholeAndTheNextOkPlays) {
  constexpr const char* kSynth = "varnix-synth";
  SetSettingText(settings.midi_indev, jack_test_client::kMidiPort);
  SetSettingText(settings.midi_outdev, (std::string(kSynth) + ":midi_in").c_str());
  std::unique_ptr<jack_midi_client> synth;
  auto start = [&] {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    synth = std::make_unique<jack_midi_client>(server_name, kSynth, "midi_in");
    ASSERT_TRUE(synth->Ok());
  };
  auto end = [&] {
    synth.reset();
    tester.reset();
    server.reset();
  };
  // The program plays with both MIDI ports open, as after a start; with restarted, that server
  // has since ended and a new one runs, on which OK makes the MIDI objects and the stream anew.
  auto prepare = [&](bool restarted) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(CreateAudioDriver());
    ListMidiPorts();
    ASSERT_TRUE(OpenMidiInput(settings.midi_indev));
    ASSERT_TRUE(OpenMidiOutput(settings.midi_outdev));
    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(tester->WaitForMidiConnection(10000));
    if (!restarted) return;
    end();
    ASSERT_TRUE(WatchUntilStopped());
    ASSERT_NO_FATAL_FAILURE(start());
  };
  auto ok_ending_at = [](int step) {
    ending_at_step::step = step;
    ending_at_step::steps_seen = 0;
    ending_at_step::names.clear();
    jack_step_seam = &ending_at_step::seam;
  };

  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "OK on a new server" : "OK on the server that plays");
    // The steps of one OK (with the dialog's opening), in order.
    ASSERT_NO_FATAL_FAILURE(prepare(restarted));
    ok_ending_at(-1);
    PreferencesOk();
    jack_step_seam = nullptr;
    const std::vector<std::string> steps = ending_at_step::names;
    ASSERT_GE(steps.size(), 6u);
    for (size_t k = 0; k < steps.size(); ++k) std::printf("step %zu of OK: %s\n", k, steps[k].c_str());
    ASSERT_TRUE(AudioStreamRunning());
    ASSERT_TRUE(tester->WaitForMidiConnection(10000));
    end();
    ASSERT_TRUE(WatchUntilStopped());

    for (size_t k = 0; k < steps.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "server ended at step " << k << ": " << steps[k]);
      ASSERT_NO_FATAL_FAILURE(prepare(restarted));
      ending_at_step::end = end;
      ok_ending_at(static_cast<int>(k));
      PreferencesOk();
      jack_step_seam = nullptr;
      ending_at_step::end = nullptr;
      ASSERT_EQ(server, nullptr) << "the step did not come";
      // The program says no stream runs, once the watch has looked.
      for (int i = 0; i < 5; ++i) WatchAudioStream();
      EXPECT_FALSE(AudioStreamRunning());
      // A new server: OK plays and listens again.
      ASSERT_NO_FATAL_FAILURE(start());
      PreferencesOk();
      EXPECT_TRUE(AudioStreamRunning()) << server->Log();
      EXPECT_TRUE(tester->WaitForMidiConnection(10000));
      ASSERT_NO_FATAL_FAILURE(ExpectSound());
      end();
      ASSERT_TRUE(WatchUntilStopped());
    }
  }
}

// The full names of the ports connected to the named one, sorted.
std::vector<std::string> ConnectionsOf(jack_client_t* probe, const std::string& port_name) {
  std::vector<std::string> names;
  jack_port_t* port = jack_port_by_name(probe, port_name.c_str());
  if (!port) return names;
  if (const char** found = jack_port_get_all_connections(probe, port)) {
    for (const char** name = found; *name; ++name) names.push_back(*name);
    jack_free(found);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The full names of the MIDI ports whose names start with prefix.
std::vector<std::string> MidiPortsStartingWith(jack_client_t* probe, const std::string& prefix) {
  std::vector<std::string> names;
  if (const char** found = jack_get_ports(probe, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
    for (const char** name = found; *name; ++name)
      if (std::string(*name).rfind(prefix, 0) == 0) names.push_back(*name);
    jack_free(found);
  }
  return names;
}

TEST_F(AppJackDevices, OurJackMidiClientsAreKnownByTheNamesTheServerGaveThem) {
  constexpr const char* kSynth = "varnix-synth";
  const std::string synth_port = std::string(kSynth) + ":midi_in";
  const std::string pid = std::to_string(getpid());
  struct side_case {
    bool input;
    std::string asked;  // the client name our object asks for
    const char* port;   // the name of its port
  } cases[] = {
      {true, "RtMidi Input Client " + pid, "RtMidi Input"},
      {false, "RtMidi Output Client " + pid, "RtMidi Output"},
  };
  for (const side_case& c : cases) {
    SCOPED_TRACE(c.input ? "input" : "output");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    auto synth = std::make_unique<jack_midi_client>(server_name, kSynth, "midi_in");
    ASSERT_TRUE(synth->Ok());
    jack_status_t status;
    std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> probe(
        jack_client_open("varnix-test-probe", JackNoStartServer, &status), &jack_client_close);
    ASSERT_NE(probe, nullptr);
    // What our port connects to: the keyboard's output, or the synth's input.
    const std::string partner = c.input ? jack_test_client::kMidiPort : synth_port;
    // Another program (a copy of this one in another process id namespace) holds the name ours
    // asks for, with its port connected to the same partner.
    std::unique_ptr<jack_midi_client> other;
    std::string others;
    auto other_comes = [&] {
      other = std::make_unique<jack_midi_client>(server_name, c.asked, c.port, !c.input);
      ASSERT_TRUE(other->Ok());
      others = other->PortName();
      ASSERT_EQ(c.input ? jack_connect(probe.get(), partner.c_str(), others.c_str())
                        : jack_connect(probe.get(), others.c_str(), partner.c_str()),
                0);
    };
    ASSERT_NO_FATAL_FAILURE(other_comes());
    SetSettingText(settings.midi_indev, c.input ? jack_test_client::kMidiPort : "off");
    SetSettingText(settings.midi_outdev, c.input ? "off" : synth_port.c_str());
    ASSERT_TRUE(CreateAudioDriver());
    PreferencesOk();
    ASSERT_TRUE(AudioStreamRunning()) << server->Log();
    ASSERT_NO_FATAL_FAILURE(SettleGraph());
    const std::vector<std::string> connected = ConnectionsOf(probe.get(), partner);
    ASSERT_EQ(connected.size(), 2u);
    const std::string ours = connected[0] == others ? connected[1] : connected[0];
    EXPECT_NE(ours, others);
    EXPECT_EQ(connected, (std::vector<std::string>{std::min(ours, others), std::max(ours, others)}));

    // The other program ends: ours stays the one object of ours, and the partner has one
    // connection.
    other.reset();
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      PreferencesOk();
      ASSERT_NO_FATAL_FAILURE(SettleGraph());
      EXPECT_EQ(ConnectionsOf(probe.get(), partner), std::vector<std::string>{ours});
      EXPECT_EQ(MidiPortsStartingWith(probe.get(), c.asked), std::vector<std::string>{ours});
    }
    if (c.input) {
      // Each message reaches the plug-in object once. The server drops one that our client read
      // late: each is sent until it arrives, every copy with a velocity of its own, so that a
      // copy taken twice shows. A second copy comes in the cycle of the first or the next one.
      const size_t before = MidiHandedOver();
      auto handed = [&] {
        critical_section_guard lock(recorder.mMutex);
        std::vector<std::array<int, 3>> got;
        for (size_t k = before; k < recorder.midi.size(); ++k)
          got.push_back({recorder.midi[k].mStatus, recorder.midi[k].mData1, recorder.midi[k].mData2});
        return got;
      };
      std::vector<std::array<int, 3>> sent;
      uint8_t copy = 0;
      constexpr int kNotes = 11;
      for (int k = 0; k <= kNotes; ++k) {
        // Eleven notes, then a note-off.
        const uint8_t status = k < kNotes ? 0x90 : 0x80;
        const uint8_t note = static_cast<uint8_t>(k < kNotes ? 60 + k : 99);
        auto arrived = [&] {
          const auto got = handed();
          return std::any_of(got.begin(), got.end(), [&](const auto& m) { return m[0] == status && m[1] == note; });
        };
        for (int attempt = 0; attempt < 5 && !arrived(); ++attempt) {
          ++copy;
          ASSERT_GE(tester->Send({status, note, copy}), 0);
          sent.push_back({status, note, copy});
          tester->WaitUntilOrCycles(arrived, jack_test_client::kResendCycles, 10000);
        }
        ASSERT_TRUE(arrived()) << "message " << k << " did not arrive; " << sent.size() << " sent so far";
      }
      ASSERT_TRUE(tester->WaitForCycles(10, 10000));
      std::vector<std::array<int, 3>> got = handed();
      std::sort(got.begin(), got.end());
      std::sort(sent.begin(), sent.end());
      EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a message arrived twice";
      EXPECT_TRUE(std::includes(sent.begin(), sent.end(), got.begin(), got.end())) << "a message that was not sent";
      std::printf("%zu messages sent for %d, %zu arrived\n", sent.size(), kNotes + 1, got.size());
    }

    // The partner goes and comes back, and the other program starts again under that name and
    // connects to it: OK connects ours again.
    if (c.input) {
      tester.reset();
      tester = std::make_unique<jack_test_client>(server_name);
      ASSERT_TRUE(tester->Ok());
    } else {
      synth.reset();
      synth = std::make_unique<jack_midi_client>(server_name, kSynth, "midi_in");
      ASSERT_TRUE(synth->Ok());
    }
    ASSERT_NO_FATAL_FAILURE(other_comes());
    PreferencesOk();
    ASSERT_NO_FATAL_FAILURE(SettleGraph());
    EXPECT_EQ(ConnectionsOf(probe.get(), partner), connected);

    probe.reset();
    other.reset();
    CloseMidiPorts();
    EndAudio();
    synth.reset();
    tester.reset();
    server.reset();
  }
}

TEST_F(AppJackDevices, LongPortNamesAreFoundAndConnectedWhole) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(CreateAudioDriver());
  jack_status_t status;
  jack_client_t* probe = jack_client_open("varnix-test-probe", JackNoStartServer, &status);
  ASSERT_NE(probe, nullptr);
  const std::string ours = "RtMidi Output Client " + std::to_string(getpid()) + ":RtMidi Output";
  // A bridged ALSA device's name (102 bytes), and a port asked for with the longest client name
  // and the longest full name the server takes (both sizes count a terminator, and the server
  // keeps one more byte of the full name for its own); the server reports that one shorter.
  const std::string client(jack_client_name_size() - 2, 'c');
  for (const size_t length : {size_t{102}, static_cast<size_t>(jack_port_name_size() - 2)}) {
    SCOPED_TRACE(length);
    jack_midi_client synth(server_name, client, std::string(length - client.size() - 1, 'p'));
    ASSERT_TRUE(synth.Ok());
    const char** found = jack_get_ports(probe, client.c_str(), JACK_DEFAULT_MIDI_TYPE, 0);
    ASSERT_TRUE(found && found[0]);
    const std::string full = found[0];
    jack_free(found);
    // jack2 reports at most 256 bytes of a full name.
    EXPECT_GE(full.size(), std::min<size_t>(length, 256));

    ASSERT_TRUE(SetSettingText(settings.midi_outdev, full.c_str()));
    ListMidiPorts();
    ASSERT_GT(FindMidiOutputPort(full.c_str()), 0);
    EXPECT_TRUE(OpenMidiOutput(settings.midi_outdev));
    EXPECT_EQ(settings.midi_outdev, full);
    ASSERT_NO_FATAL_FAILURE(SettleGraph());
    // The server has our output connected to the port of that whole name.
    jack_port_t* port = jack_port_by_name(probe, full.c_str());
    EXPECT_TRUE(port && jack_port_connected_to(port, ours.c_str()));
    EXPECT_TRUE(OpenMidiOutput("off"));
  }
  jack_client_close(probe);
}

TEST_F(AppJackDevices, ASavedMidiInputMissingAtStartStaysTheSavedChoice) {
  // No server yet: the port is not there, and the record keeps it for when it is.
  SetSettingText(settings.midi_indev, "varnix-tester:midi_out");
  ListMidiPorts();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenMidiInput(settings.midi_indev));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "is not there; MIDI input is off"), 1) << err;
  EXPECT_STREQ(settings.midi_indev, "varnix-tester:midi_out");
  EXPECT_EQ(midi_input_object, nullptr);
  // The server comes; OK connects the saved port.
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(CreateAudioDriver());
  PreferencesOk();
  EXPECT_TRUE(tester->WaitForMidiConnection(10000));
}

TEST_F(AppJackDevices, AStreamThatOpensAtNoRateKeepsTheRateTheUserChose) {
  // The device goes between the probe and the open: no rate opens it.
  ASSERT_NO_FATAL_FAILURE(StartServer());
  settings.out1 = 1;
  settings.out2 = 2;
  SetSettingText(settings.sr, "88200");
  ASSERT_TRUE(CreateAudioDriver());
  ProbeAudioDevices();
  tester.reset();  // the device goes between the probe and the open
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StartAudio());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("did not open at any sample rate"), std::string::npos) << err;
  EXPECT_STREQ(settings.sr, "88200");
}

TEST_F(AppJackDevices, ASavedOutputDeviceThatIsNotThereIsToldAndNothingPlays) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  SetSettingText(settings.outdev, "Gone Device");
  ASSERT_TRUE(CreateAudioDriver());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PressOk());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "the output device \"Gone Device\" is not there"), 1) << err;
  EXPECT_FALSE(WatchAudioStream());
}

TEST_F(AppJackDevices, AMidiPortThatVanishedBeforeItWasChosenIsToldAndStaysTheChoice) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ListMidiPorts();
  ASSERT_GE(FindMidiInputPort(jack_test_client::kMidiPort), 1);
  // Listed, and open on a MIDI object of its own; "off" lets the object (a JACK client) go.
  EXPECT_TRUE(OpenMidiInput(jack_test_client::kMidiPort));
  EXPECT_NE(midi_input_object, nullptr);
  EXPECT_STREQ(settings.midi_indev, "off");  // the record is the dialog's to set
  EXPECT_TRUE(OpenMidiInput("off"));
  EXPECT_EQ(midi_input_object, nullptr);

  tester.reset();  // the port goes while the list still shows it
  SetSettingText(settings.midi_indev, jack_test_client::kMidiPort);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenMidiInput(settings.midi_indev));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(settings.midi_indev, jack_test_client::kMidiPort);
  EXPECT_EQ(midi_input_object, nullptr);
  EXPECT_EQ(count_of(err, "is not there; MIDI input is off"), 1) << err;
}

}  // namespace

namespace {

// Driver 0 on a PulseAudio server of the test's own, which is killed under the stream.
class AppPulse : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    char folder[] = "/tmp/varnix-pulse-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root = folder;
    settings.driver = 0;
    SetSettingText(settings.sr, "48000");
    SetSettingText(settings.iovs, "512");
    SetSettingText(settings.sigvs, "32");
  }
  void TearDown() override {
    EndAudio();
    server.reset();
    unsetenv("PULSE_SERVER");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ShellTest::TearDown();
  }
  void StartServer() {
    server = std::make_unique<pulse_server>(root + "/server");
    ASSERT_TRUE(server->Ready()) << server->Log();
    setenv("PULSE_SERVER", server->Address().c_str(), 1);
  }
  bool PressOk() {
    ProbeAudioDevices();
    return StartAudio();
  }
  // Whether the stream's callback has rendered a block (the audio thread writes the record).
  bool Rendered() {
    critical_section_guard lock(recorder.mMutex);
    return !recorder.renders.empty();
  }
  // CPU seconds this process spends over about a second, the main thread mostly asleep.
  double CpuOverASecond() {
    timespec a, b;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    for (int i = 0; i < 10; ++i) {
      WatchAudioStream();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
  }

  std::string root;
  std::unique_ptr<pulse_server> server;
};

TEST_F(AppPulse, AServerKilledUnderTheStreamIsToldOnceWithoutSpinningAndOkPlaysAgain) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_TRUE(CreateAudioDriver());
  ASSERT_EQ(audio_object->getCurrentApi(), RtAudio::LINUX_PULSE);
  ASSERT_TRUE(PressOk()) << server->Log();
  // The stream runs: blocks are rendered.
  for (int i = 0; i < 500 && !Rendered(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Rendered());

  testing::internal::CaptureStderr();
  server->Kill();
  bool stopped = false;
  for (int i = 0; i < 500 && !stopped; ++i) {
    stopped = !WatchAudioStream();
    if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double cpu = CpuOverASecond();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(AudioStreamRunning());
  EXPECT_EQ(count_of(err, "the audio stream stopped"), 1) << err;
  EXPECT_EQ(count_of(err, "\n"), 1) << err;
  // A spinning callback thread takes the whole second; an idle program next to nothing.
  EXPECT_LT(cpu, 0.5) << "CPU seconds over one second after the server went";
  std::printf("CPU over one second with the server gone: %.3f s\n", cpu);

  server.reset();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  EXPECT_TRUE(PressOk()) << server->Log();
  EXPECT_TRUE(WatchAudioStream());
}

}  // namespace
