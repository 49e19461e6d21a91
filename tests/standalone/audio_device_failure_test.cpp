// The program's devices against a JACK server with the dummy driver, driven in process: no
// server at start, a server killed under a running stream and started again, a saved device or
// MIDI port that is not there. The program lives, says so in one line, shows what is really
// open, and plays again once the preferences' OK finds a server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <RtAudio.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "audio_devices.h"
#include "jack_harness.h"
#include "midi_ports.h"
#include "recording_plug.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 256;

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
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
    CloseAudioStream();
    delete audio_object;
    audio_object = nullptr;
    audio_device_names.clear();
    audio_output_ids.clear();
    audio_input_ids.clear();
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

  // The stream plays into the test client: sound after the silent start.
  void ExpectSound() {
    ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000)) << server->Log();
    float peak = 0;
    for (float x : tester->Left()) peak = std::max(peak, std::fabs(x));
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
#if defined(__SANITIZE_THREAD__)
  // Under the thread sanitizer the audio library's own JACK shutdown path (a detached thread
  // that closes the client while libjack's notification thread is still printing) ends the
  // process with "terminate called without an active exception" before any of our code runs;
  // the normal and address-sanitizer builds run it.
  GTEST_SKIP() << "the audio library's JACK shutdown thread aborts under the thread sanitizer";
#endif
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

TEST_F(AppJackDevices, AMidiPortThatVanishedBeforeItWasChosenLeavesTheSettingOff) {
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
  EXPECT_STREQ(settings.midi_indev, "off");
  EXPECT_EQ(midi_input_object, nullptr);
  EXPECT_EQ(count_of(err, "is not there; MIDI input is off"), 1) << err;
}

}  // namespace
