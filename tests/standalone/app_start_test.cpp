// varnix-app started as a musician starts it, without a sound server: the settings file of a
// first start and of a bad file, and the failures that end the program with their own message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "jack_harness.h"

namespace {

const char* const kFirstStartFile =
    "[audio]\ndriver=0\nindev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\nout2=2\nmonoinput=0\n"
    "iovs=1024\nsigvs=1024\nsr=96000\n\n[midi]\nindev=off\noutdev=off\ninchan=0\noutchan=0\n";

class AppStart : public app_test::AppHome {
 protected:
  // Runs the program until the settings file reads `expect` (bounded generously: a sanitizer
  // build on a loaded machine starts slowly), then ends it.
  std::string RunUntilSettingsRead(const std::string& expect, std::vector<std::string> env = {}) {
    if (env.empty()) env = Environment("varnix-no-server");
    app_process app(VARNIX_APP_PATH, env, root + "out.txt", root + "err.txt");
    EXPECT_TRUE(app.Started());
    std::string text;
    for (int i = 0; i < 12000 && app.Running(); ++i) {
      text = read_file(SettingsPath());
      if (text == expect) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(app.Running()) << read_file(root + "err.txt");
    EXPECT_EQ(app.Stop(), 0) << read_file(root + "err.txt");
    return text;
  }
};

TEST_F(AppStart, FirstStartWritesTheDefaultsAndRunsUntilAskedToEnd) {
  // A fresh home has no configuration folder at all.
  std::filesystem::remove_all(root + "config");
  EXPECT_EQ(RunUntilSettingsRead(kFirstStartFile), kFirstStartFile);
}

TEST_F(AppStart, AFileWithOnlyTheDriverIsCompletedAndItsMidiPortsTurnedOff) {
  WriteSettings("[audio]\ndriver=1\n");
  const std::string expect =
      "[audio]\ndriver=1\nindev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\nout2=2\n"
      "monoinput=0\niovs=1024\nsigvs=32\nsr=96000\n\n[midi]\nindev=off\noutdev=off\ninchan=0\noutchan=0\n";
  EXPECT_EQ(RunUntilSettingsRead(expect), expect);
}

TEST_F(AppStart, MonoInputOnIsWrittenOff) {
  std::string file = kFirstStartFile;
  std::string with_mono = file;
  with_mono.replace(with_mono.find("monoinput=0"), 11, "monoinput=1");
  WriteSettings(with_mono);
  EXPECT_EQ(RunUntilSettingsRead(file), file);
}

TEST_F(AppStart, ASignalWhileTheInstrumentLoadsEndsTheProgramInOrder) {
  UseInstrument();
  WriteSettings(kFirstStartFile);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // Sent the moment the program listens, which is the first thing it does.
    app_process app(VARNIX_APP_PATH, Environment("varnix-no-server"), root + "out.txt", root + "err.txt");
    EXPECT_EQ(app.Stop(20000, signal_number), 0) << read_file(root + "err.txt");
    EXPECT_EQ(read_file(SettingsPath()).substr(0, 15), std::string(kFirstStartFile).substr(0, 15));
  }
}

TEST_F(AppStart, SavedPortsMissingAtStartStayInTheFileAndJackIsNamedOnlyWhenChosen) {
  // Completed in the file's own layout.
  const std::string audio_rest =
      "indev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\nout2=2\nmonoinput=0\niovs=1024\nsigvs=32\n";
  struct start_case {
    const char* name;
    std::string file;
    std::string expect;
    bool jack_named;
  } cases[] = {
      {"JACK chosen, no server",
       "[audio]\ndriver=1\n[midi]\nindev=varnix-tester:midi_out\noutdev=synth:midi_in\n",
       "[audio]\ndriver=1\n" + audio_rest +
           "sr=96000\n[midi]\nindev=varnix-tester:midi_out\noutdev=synth:midi_in\ninchan=0\noutchan=0\n",
       true},
      {"the default driver", "[audio]\ndriver=0\n[midi]\nindev=keyboard:out\noutdev=off\n",
       "[audio]\ndriver=0\n" + audio_rest +
           "sr=96000\n[midi]\nindev=keyboard:out\noutdev=off\ninchan=0\noutchan=0\n",
       false},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(c.file);
    app_process app(VARNIX_APP_PATH, Environment("varnix-no-server"), root + "out.txt", root + "err.txt");
    // Past the ports' opening, which tells of the missing input.
    for (int i = 0; i < 12000 && app.Running() && read_file(root + "err.txt").find("MIDI input") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(app.Stop(), 0);
    const std::string err = read_file(root + "err.txt");
    EXPECT_NE(err.find("is not there; MIDI input is off"), std::string::npos) << err;
    EXPECT_EQ(read_file(SettingsPath()), c.expect) << err;
    EXPECT_EQ(err.find("JACK") != std::string::npos, c.jack_named) << err;
  }
}

TEST_F(AppStart, ASignalTheCallerIgnoredStaysIgnored) {
  UseInstrument();
  WriteSettings(kFirstStartFile);
  for (int ignored : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(ignored);
    // As nohup starts it: the child inherits the ignored signal.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(ignored, &ignore, &before);
    app_process app(VARNIX_APP_PATH, Environment("varnix-no-server"), root + "out.txt", root + "err.txt");
    sigaction(ignored, &before, nullptr);
    // Once it listens for SIGTERM its handlers are set; the ignored one is not among them.
    for (int i = 0; i < 12000 && app.Running() && !app.Handles(SIGTERM); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(app.Handles(SIGTERM)) << read_file(root + "err.txt");
    EXPECT_FALSE(app.Handles(ignored));
    kill(app.Pid(), ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(app.Running()) << read_file(root + "err.txt");
    EXPECT_EQ(app.Stop(20000, SIGTERM), 0) << read_file(root + "err.txt");
  }
}

TEST_F(AppStart, NoApplicationDataFolderEndsWithCodeOne) {
  std::vector<std::string> env;
  for (const std::string& e : Environment("varnix-no-server"))
    if (e.rfind("HOME=", 0) != 0 && e.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(e);
  app_process app(VARNIX_APP_PATH, env, root + "out.txt", root + "err.txt");
  EXPECT_EQ(app.Wait(20000), 1);
  EXPECT_EQ(read_file(root + "err.txt"), "could not retrieve the user's application data directory!\n");
}

TEST_F(AppStart, AGuardThatCannotBeSetUpIsNotAnotherInstance) {
  // The runtime folder is a file: the guard's lock cannot be made.
  std::filesystem::remove_all(root + "runtime");
  std::ofstream(root + "runtime") << "not a folder";
  app_process app(VARNIX_APP_PATH, Environment("varnix-no-server"), root + "out.txt", root + "err.txt");
  EXPECT_EQ(app.Wait(20000), 2);
  const std::string err = read_file(root + "err.txt");
  EXPECT_NE(err.find("could not check for another instance"), std::string::npos) << err;
  EXPECT_EQ(err.find("another instance running"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace
