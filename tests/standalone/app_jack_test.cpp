// varnix-app against a JACK server with the dummy driver: the test client sends it MIDI and
// records what it plays. Each test starts its own server under a name of its own; the window
// test also gives the program the display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#if VARNIX_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>

// The suppressions of this binary (sanitizer_suppressions.cpp).
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions();
#endif

#include "app_fixture.h"
#include "jack_harness.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 256;
constexpr const char* kAppLeft = "RtApiJack:outport 0";

std::string settings_text(const char* sr, int inchan) {
  return std::string("[audio]\ndriver=1\nindev=varnix-tester\noutdev=varnix-tester\nsr=") + sr +
         "\niovs=256\nsigvs=32\n[midi]\nindev=varnix-tester:midi_out\noutdev=off\ninchan=" + std::to_string(inchan) +
         "\noutchan=0\n";
}

float peak(const std::vector<float>& x, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

// First frame at or after from whose magnitude passes level; x.size() when none.
size_t first_sound(const std::vector<float>& x, size_t from, float level = 0) {
  for (size_t i = from; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return i;
  return x.size();
}

class AppJack : public app_test::AppHome {
 protected:
  void SetUp() override {
    AppHome::SetUp();
    static int count = 0;
    server_name = "varnix-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    server = std::make_unique<jack_server>(server_name, kRate, kPeriod);
    ASSERT_TRUE(server->Ready()) << "jackd did not start";
    // Room for a slow start of the program and of its window before the notes.
    tester = std::make_unique<jack_test_client>(server_name, 60);
    ASSERT_TRUE(tester->Ok());
    ASSERT_EQ(tester->Rate(), kRate);
    UseInstrument();
  }
  void TearDown() override {
    app.reset();
    tester.reset();
    server.reset();
    AppHome::TearDown();
  }

  // Starts the program and waits until its stream plays into the test client and its MIDI
  // input listens to it.
  // more_environment adds variables or replaces those of the same name.
  void StartApp(const std::vector<std::string>& more_environment = {}) {
    std::vector<std::string> environment = Environment(server_name);
    for (const std::string& more : more_environment) {
      const std::string name = more.substr(0, more.find('=') + 1);
      std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      environment.push_back(more);
    }
    app = std::make_unique<app_process>(VARNIX_APP_PATH, environment, root + "out.txt", root + "err.txt");
    ASSERT_TRUE(app->Started());
    ASSERT_TRUE(tester->WaitForPort(kAppLeft, kStartTimeoutMs)) << Log();
    ASSERT_TRUE(tester->WaitForAudioConnection(10000)) << Log();
    ASSERT_TRUE(tester->WaitForMidiConnection(10000)) << Log();
  }
  std::string Log() const {
    return read_file(root + "out.txt") + read_file(root + "err.txt") + "\n---- jackd:\n" + server->Log();
  }

  // Frames of one note: sent now, recorded for seconds, then let go. The server drops a note
  // that the program's client read late: a note not heard is sent again, a few times.
  int64_t PlayNote(uint8_t status, uint8_t note, double seconds) {
    int64_t at = -1;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      at = tester->Send({status, note, 127});
      EXPECT_GE(at, 0);
      if (at < 0) break;
      const int64_t end = at + static_cast<int64_t>(seconds * kRate);
      EXPECT_TRUE(tester->WaitForFrames(end, 20000))
          << "recorded " << tester->Recorded() << " of " << tester->Capacity() << " frames";
      EXPECT_GE(tester->Send({static_cast<uint8_t>(status - 0x10), note, 0}), 0);
      if (peak(tester->Left(), static_cast<size_t>(at), static_cast<size_t>(end)) > 0) break;
    }
    return at;
  }

  std::string server_name;
  std::unique_ptr<jack_server> server;
  std::unique_ptr<jack_test_client> tester;
  std::unique_ptr<app_process> app;
};

TEST_F(AppJack, ANoteSoundsAfterItAtItsPitchWithLeftEqualToRight) {
  // 96000 is not the server's rate: the fallback rates find 48000.
  WriteSettings(settings_text("96000", 0));
  ASSERT_NO_FATAL_FAILURE(StartApp());
  ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));  // past the silent start and the fade
  const int64_t at = PlayNote(0x90, 64, 0.6);
  const std::vector<float> left = tester->Left(), right = tester->Right();

  EXPECT_EQ(peak(left, 0, static_cast<size_t>(at)), 0.0f) << "sound before the note";
  const size_t onset = first_sound(left, static_cast<size_t>(at));
  ASSERT_LT(onset, left.size()) << "no sound after the note" << Log();
  EXPECT_LE(onset, static_cast<size_t>(at) + 3 * kPeriod);
  EXPECT_GT(peak(left, onset, onset + kRate / 2), 0.01f);
  EXPECT_LT(peak(left, onset, left.size()), 0.25f + 1e-6f);  // never past the output gain
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], right[i]) << "frame " << i;

  // A cycle missed or late while the note sounded leaves a seam in the recording, which the
  // pitch estimate would take for part of a period: the note is played again (the same pitch,
  // over its own tail) until a stretch without one is recorded.
  int64_t measured = static_cast<int64_t>(onset);
  int again = 0;
  for (; again < 3 && !tester->Continuous(measured - 2 * kPeriod, measured + kRate / 2); ++again) {
    const int64_t next = PlayNote(0x90, 64, 0.6);
    measured = static_cast<int64_t>(first_sound(tester->Left(), static_cast<size_t>(next)));
  }
  const double hz = estimate_frequency(tester->Left(), static_cast<size_t>(measured) + kRate / 10, kRate / 5, kRate);
  const double cents = 1200 * std::log2(hz / 329.6275569);
  EXPECT_NEAR(cents, 0, 10) << hz << " Hz";
  std::printf("note 64 at %d Hz: %.3f Hz (%+.2f cents), played again %d times for a seamless stretch\n", kRate, hz,
              cents, again);

  EXPECT_EQ(app->Stop(), 0) << Log();
  // The stream's real rate was stored in the record; the file keeps what start-up wrote.
  EXPECT_NE(read_file(SettingsPath()).find("sr=96000"), std::string::npos);
}

TEST_F(AppJack, FiftyOneSilentCallbacksThenAFadeIn) {
  WriteSettings(settings_text("48000", 0));
  // One start of the program; what is wrong with its first sound, or "" when nothing is.
  auto first_sound_problem = [&](bool& continuous) -> std::string {
    // The note waits in the program from the stream's first cycles, so the first rendered
    // block already sounds: what comes out before it is the silent start. The test client
    // sends it in the first cycle after the program's stream connects to it, long before the
    // 51 silent callbacks are over, so no delay of this process can make it late.
    if (!tester->Queue({0x90, 52, 127})) return "the note could not be queued";
    app = std::make_unique<app_process>(VARNIX_APP_PATH, Environment(server_name), root + "out.txt", root + "err.txt");
    if (!tester->WaitForMidiConnection(kStartTimeoutMs)) return "no MIDI connection\n" + Log();
    if (!tester->WaitForAudioConnection(20000)) return "no audio connection\n" + Log();
    if (!tester->WaitForFrames(70 * kPeriod, 20000)) return "the recording stopped\n" + Log();
    const std::vector<float> left = tester->Left();
    const int stopped = app->Stop();
    app.reset();
    if (stopped != 0) return "exit code " + std::to_string(stopped) + "\n" + Log();

    // The test client records from the cycle the stream is connected to it. The audio library
    // connects its ports a moment before it lets callbacks through, and a busy machine can
    // stretch that moment over a few cycles of zeros that are not callbacks; a recording that
    // begins late misses a few silent callbacks. So about 51 cycles of exact zeros, then sound
    // from a cycle's first frame. The exact count is checked where the callback is driven
    // directly.
    const size_t onset = first_sound(left, 0);
    if (onset >= left.size()) {
      // A cycle missed while the note was sent loses the note.
      continuous = tester->Continuous(0, static_cast<int64_t>(left.size()));
      return "no sound\n" + Log();
    }
    const size_t cycle = onset / kPeriod;
    continuous = tester->Continuous(static_cast<int64_t>(cycle - 2) * kPeriod, static_cast<int64_t>(cycle + 3) * kPeriod);
    std::printf("first sound at cycle %zu, frame %zu%s\n", cycle, onset % kPeriod,
                continuous ? "" : " (cycles missed round it)");
    if (onset % kPeriod >= 8) return "the sound starts inside a cycle";  // a plucked tone starts from zero
    if (cycle > 51 + 4 || cycle < 46) return "the first sound comes in cycle " + std::to_string(cycle);
    // The fade: the first cycle rises from about nothing; the one after is louder throughout.
    if (std::fabs(left[onset]) * kPeriod >= 4 * peak(left, onset, onset + kPeriod))
      return "the first cycle does not fade in from nothing";
    if (peak(left, onset, onset + kPeriod / 8) >= peak(left, onset + kPeriod, onset + 2 * kPeriod))
      return "the cycle after the first is not louder";
    return "";
  };
  // A cycle that the server missed round the first sound can drop the cycle of the fade from
  // the recording; only a start recorded without such gaps decides.
  std::string problem;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    bool continuous = true;
    problem = first_sound_problem(continuous);
    if (problem.empty() || continuous) break;
    tester.reset();
    tester = std::make_unique<jack_test_client>(server_name);
    ASSERT_TRUE(tester->Ok());
  }
  EXPECT_EQ(problem, "");
}

TEST_F(AppJack, InputChannelFiltersNotes) {
  WriteSettings(settings_text("48000", 3));
  ASSERT_NO_FATAL_FAILURE(StartApp());
  ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));
  const int64_t on_channel_1 = PlayNote(0x90, 64, 0.3);
  const int64_t on_channel_3 = PlayNote(0x92, 64, 0.4);
  const std::vector<float> left = tester->Left();
  EXPECT_EQ(peak(left, 0, static_cast<size_t>(on_channel_3)), 0.0f)
      << "a note on channel 1 sounded (sent at frame " << on_channel_1 << ")";
  EXPECT_GT(peak(left, static_cast<size_t>(on_channel_3), left.size()), 0.01f) << Log();
  EXPECT_EQ(app->Stop(), 0) << Log();
}

TEST_F(AppJack, BadBufferSizesAndChannelsAreCorrectedNotFatal) {
  // A block size that is no number, a first channel of 0, then one past the device's two
  // channels; the buffer asked for is not the server's either.
  const char* cases[][3] = {{"abc", "0", "-5"}, {"1024", "9", "4096"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sigvs ") + c[0] + ", out1 " + c[1] + ", iovs " + c[2]);
    tester.reset();  // its name is free again before the new one takes it
    tester = std::make_unique<jack_test_client>(server_name);
    ASSERT_TRUE(tester->Ok());
    WriteSettings(std::string("[audio]\ndriver=1\nindev=varnix-tester\noutdev=varnix-tester\nsr=48000\niovs=") + c[2] +
                  "\nsigvs=" + c[0] + "\nout1=" + c[1] + "\nout2=2\n[midi]\nindev=varnix-tester:midi_out\n");
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));
    const int64_t at = PlayNote(0x90, 64, 0.3);
    const std::vector<float> left = tester->Left(), right = tester->Right();
    EXPECT_EQ(peak(left, 0, static_cast<size_t>(at)), 0.0f);
    EXPECT_GT(peak(left, static_cast<size_t>(at), left.size()), 0.01f) << Log();
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], right[i]) << "frame " << i;
    EXPECT_EQ(app->Stop(), 0) << Log();
    app.reset();
  }
}

TEST_F(AppJack, AServerRestartedUnderAJackMidiInputEndsCleanly) {
  WriteSettings(settings_text("48000", 0));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));
    // The server goes under the playing program (as a crash ends it) and a new one starts.
    tester.reset();
    server.reset();
    server = std::make_unique<jack_server>(server_name, kRate, kPeriod);
    ASSERT_TRUE(server->Ready());
    tester = std::make_unique<jack_test_client>(server_name);
    ASSERT_TRUE(tester->Ok());
    // The program has told of it, and ends with its objects of the old server unclosed.
    for (int i = 0; i < 2000 && read_file(root + "err.txt").find("stopped the audio stream") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(app->Stop(), 0) << Log();
    const std::string err = read_file(root + "err.txt");
    EXPECT_EQ(err.find("terminate called"), std::string::npos) << err;
    app.reset();
    // The saved input is still the keyboard's.
    EXPECT_NE(read_file(SettingsPath()).find("indev=varnix-tester:midi_out"), std::string::npos);
  }
}

TEST_F(AppJack, ASecondStartEndsAtOnceAndLeavesTheFirstPlaying) {
  WriteSettings(settings_text("48000", 0));
  ASSERT_NO_FATAL_FAILURE(StartApp());
  const std::string settings_before = read_file(SettingsPath());
  struct stat before = {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &before), 0);

  app_process second(VARNIX_APP_PATH, Environment(server_name), root + "out2.txt", root + "err2.txt");
  EXPECT_EQ(second.Wait(20000), 0) << read_file(root + "out2.txt") << read_file(root + "err2.txt");
  EXPECT_TRUE(app->Running()) << Log();
  struct stat after = {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
  EXPECT_EQ(read_file(SettingsPath()), settings_before);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // The first still plays.
  ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));
  const int64_t at = PlayNote(0x90, 64, 0.3);
  EXPECT_GT(peak(tester->Left(), static_cast<size_t>(at), tester->Left().size()), 0.01f)
      << "note sent at frame " << at << " of " << tester->Left().size() << "\n" << Log();
  EXPECT_EQ(app->Stop(), 0) << Log();
}

#if VARNIX_TEST_X11
// The program's main window on a connection of the test's own: found by its caption among the
// top-level windows, and read back pixel by pixel.
class app_window {
 public:
  // A window the program destroys or resizes meanwhile makes a request fail: the request's
  // answer says so, and the test goes on.
  app_window() : display(XOpenDisplay(nullptr)), previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~app_window() {
    if (display) XCloseDisplay(display);
    XSetErrorHandler(previous);
  }
  app_window(const app_window&) = delete;
  app_window& operator=(const app_window&) = delete;

  // Waits (bounded) until the window is shown at its full size: the editor below the menu bar.
  bool Find(const char* caption, int timeout_ms) {
    for (int waited = 0; display && waited <= timeout_ms; waited += 20) {
      window = find(DefaultRootWindow(display), caption);
      XWindowAttributes a{};
      if (window && XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable && a.width >= 1250 &&
          a.height > 550)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  int Height() {
    XWindowAttributes a{};
    return window && XGetWindowAttributes(display, window, &a) ? a.height : 0;
  }
  // 0xRRGGBB, or -1 when the window cannot be read.
  long Pixel(int x, int y) {
    XImage* shot = window ? XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
    if (!shot) return -1;
    const long p = static_cast<long>(XGetPixel(shot, 0, 0) & 0xFFFFFF);
    XDestroyImage(shot);
    return p;
  }

 private:
  Window find(Window parent, const char* caption) {
    Window root = 0, parent_of = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XTextProperty name{};
      if (XGetWMName(display, children[i], &name) && name.value) {
        if (std::string(reinterpret_cast<char*>(name.value), name.nitems) == caption) found = children[i];
        XFree(name.value);
      }
    }
    if (children) XFree(children);
    return found;
  }

  Display* display;
  XErrorHandler previous;
  Window window = 0;
};

class AppJackWindow : public AppJack {};

// Notes from the JACK MIDI input, taken in the audio callback, while the window's timer redraws
// the editor: the keyboard shows a held key and lets it go, and the program, built with a
// sanitizer or not, plays and ends cleanly.
TEST_F(AppJackWindow, TheWindowShowsTheKeysTheAudioCallbackPlays) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  WriteSettings(settings_text("48000", 0));
  // No accessibility bridge: the program's home has no session bus for it to reach.
  std::vector<std::string> environment = {std::string("DISPLAY=") + display, "NO_AT_BRIDGE=1"};
  if (const char* auth = std::getenv("XAUTHORITY")) environment.push_back(std::string("XAUTHORITY=") + auth);
  // With a display the program loads GTK's fonts: the sanitizers leave out what this test binary
  // leaves out of itself there.
  std::ofstream(root + "tsan.supp") << __tsan_default_suppressions();
  std::ofstream(root + "lsan.supp") << __lsan_default_suppressions();
  for (const char* name : {"TSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* set = std::getenv(name);
    const std::string file = root + (name[0] == 'T' ? "tsan.supp" : "lsan.supp");
    environment.push_back(std::string(name) + "=" + (set ? std::string(set) + ":" : "") + "suppressions=" + file);
  }
  ASSERT_NO_FATAL_FAILURE(StartApp(environment));
  app_window window;
  ASSERT_TRUE(window.Find("ZORBIL TANQ Varnix", 60000)) << Log();
  ASSERT_TRUE(tester->WaitForFrames(80 * kPeriod, 20000));

  // Notes, the pedal and the mod wheel as fast as the server's cycles take them, while the
  // editor's timer turns.
  auto send = [&](std::vector<uint8_t> bytes) { return tester->Send(std::move(bytes)) >= 0; };
  for (int i = 0; i < 120; ++i) {
    const uint8_t note = static_cast<uint8_t>(45 + i * 7 % 40);
    ASSERT_TRUE(send({0x90, note, static_cast<uint8_t>(40 + i % 80)})) << Log();
    ASSERT_TRUE(send({0xB0, 64, static_cast<uint8_t>(i % 3 == 0 ? 127 : 0)})) << Log();
    ASSERT_TRUE(send({0xB0, 1, static_cast<uint8_t>(i % 128)})) << Log();
    ASSERT_TRUE(send({0x80, note, 0})) << Log();
  }
  ASSERT_TRUE(send({0xB0, 64, 0})) << Log();
  EXPECT_GT(peak(tester->Left(), 0, tester->Left().size()), 0.01f) << "the notes did not sound" << Log();

  // The editor fills the window below the menu bar; G (note 43) of its keyboard, low on the key,
  // which none of the notes above held.
  const int key_x = 200, key_y = window.Height() - 550 + 450;
  const long resting = window.Pixel(key_x, key_y);
  ASSERT_GE(resting, 0);
  // The server drops a message that the program's client read late: the key is pressed (or
  // let go) again until the window shows it.
  EXPECT_GE(tester->SendUntil({0x90, 43, 100}, [&] {
    const long p = window.Pixel(key_x, key_y);
    return p >= 0 && p != resting;
  }), 0) << "the held key does not show" << Log();
  EXPECT_GE(tester->SendUntil({0x80, 43, 0}, [&] { return window.Pixel(key_x, key_y) == resting; }), 0)
      << "the released key still shows" << Log();

  EXPECT_EQ(app->Stop(), 0) << Log();
  EXPECT_EQ(read_file(root + "err.txt").find("ThreadSanitizer"), std::string::npos) << Log();
}
#endif

}  // namespace
