// "settings.ini": the record's defaults, how a file (good or bad) is read, and the form and
// order in which the program writes it back.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sound/asequencer.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_file_fixture.h"
#include "app_settings.h"
#include "fake_preferences_backend.h"
#include "preferences_logic.h"
#include "private_profile.h"
#include "user_file.h"

namespace {

const char* const kFirstStartFile =
    "[audio]\n"
    "driver=0\n"
    "indev=Default Device\n"
    "outdev=Default Device\n"
    "in1=1\n"
    "in2=2\n"
    "out1=1\n"
    "out2=2\n"
    "monoinput=0\n"
    "iovs=1024\n"
    "sigvs=1024\n"
    "sr=96000\n"
    "\n"
    "[midi]\n"
    "indev=off\n"
    "outdev=off\n"
    "inchan=0\n"
    "outchan=0\n";

class SettingsFile : public IniFileFixture {
 protected:
  SettingsFile() : IniFileFixture("settings.ini") {}
  // Reads the file into a fresh record and writes it back, as the start does.
  AppSettings StartWith(const std::string& text) {
    Write(text);
    AppSettings s;
    ReadSettingsFile(path.c_str(), s);
    WriteSettingsFileTo(path.c_str(), s);
    return s;
  }
};

TEST_F(SettingsFile, NewRecordWrittenAsTheFirstStartFile) {
  AppSettings fresh;
  WriteSettingsFileTo(path.c_str(), fresh);
  EXPECT_EQ(Read(), kFirstStartFile);
}

TEST_F(SettingsFile, ReadingTakesTheDefaultsForMissingKeys) {
  // Only the driver: every other key takes the default for a file that lacks it.
  AppSettings s = StartWith("[audio]\ndriver=1\n");
  EXPECT_EQ(s.driver, 1);
  EXPECT_STREQ(s.indev, "Default Device");
  EXPECT_STREQ(s.outdev, "Default Device");
  EXPECT_STREQ(s.sr, "96000");
  EXPECT_STREQ(s.iovs, "1024");
  EXPECT_STREQ(s.sigvs, "32");
  EXPECT_STREQ(s.midi_indev, "no input");
  EXPECT_STREQ(s.midi_outdev, "no output");
  EXPECT_EQ(s.out1, 1);
  EXPECT_EQ(s.out2, 2);
  // Rewritten with every key.
  EXPECT_EQ(Read(),
            "[audio]\ndriver=1\nindev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\nout2=2\n"
            "monoinput=0\niovs=1024\nsigvs=32\nsr=96000\n\n[midi]\nindev=no input\noutdev=no output\n"
            "inchan=0\noutchan=0\n");
}

TEST_F(SettingsFile, BadFilesAreReadAndRewrittenInTheProgramsForm) {
  struct row {
    const char* name;
    std::string file;
    // what the record holds afterwards
    uint16_t driver, out1, inchan, monoinput;
    const char* sigvs;
    const char* outdev;
    // a line the rewritten file must hold
    const char* line;
  };
  const std::string long_name(150, 'n');  // longer than a Windows settings text, a usual JACK one
  const row rows[] = {
      {"empty file", "", 0, 1, 0, 0, "32", "Default Device", "sigvs=32\n"},
      {"not an ini at all", "\x01\x02garbage\xff\n\n=\n[", 0, 1, 0, 0, "32", "Default Device", "driver=0\n"},
      {"monoinput on is read but written off", "[audio]\nmonoinput=1\n", 0, 1, 0, 1, "32", "Default Device",
       "monoinput=0\n"},
      {"numbers keep their low 16 bits", "[audio]\ndriver=65537\nout1=70000\n", 1, 4464, 0, 0, "32",
       "Default Device", "out1=4464\n"},
      // No message has a channel past 16: a filter there would silence them all.
      {"input channel 17 is all", "[midi]\ninchan=17\n", 0, 1, 0, 0, "32", "Default Device", "inchan=0\n"},
      {"input channel 70000 is all", "[midi]\ninchan=70000\n", 0, 1, 0, 0, "32", "Default Device", "inchan=0\n"},
      {"input channel 65539 is all", "[midi]\ninchan=65539\n", 0, 1, 0, 0, "32", "Default Device", "inchan=0\n"},
      {"input channel 16 stays", "[midi]\ninchan=16\n", 0, 1, 16, 0, "32", "Default Device", "inchan=16\n"},
      {"negative numbers wrap", "[audio]\nout1=-1\n", 0, 65535, 0, 0, "32", "Default Device", "out1=65535\n"},
      {"not a number reads 0", "[audio]\nout1=abc\n[midi]\ninchan=3x\n", 0, 0, 3, 0, "32", "Default Device",
       "inchan=3\n"},
      {"texts as they stand", "[audio]\nsigvs=-64\noutdev=system\n", 0, 1, 0, 0, "-64", "system", "sigvs=-64\n"},
      {"empty value is kept empty", "[audio]\nsigvs=\n", 0, 1, 0, 0, "", "Default Device", "sigvs=\n"},
      {"names ignore case", "[AUDIO]\nSigVS=64\nOUTDEV=hw:1\n", 0, 1, 0, 0, "64", "hw:1", "[AUDIO]\nsigvs=64\n"},
      {"windows line ends", "[audio]\r\nsigvs=128\r\n", 0, 1, 0, 0, "128", "Default Device", "sigvs=128\n"},
      {"long names are read whole", "[audio]\noutdev=" + long_name + "\n", 0, 1, 0, 0, "32", long_name.c_str(),
       nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    AppSettings s = StartWith(r.file);
    EXPECT_EQ(s.driver, r.driver);
    EXPECT_EQ(s.out1, r.out1);
    EXPECT_EQ(LoadInputChannel(s), r.inchan);
    EXPECT_EQ(LoadMonoInput(s), r.monoinput);
    EXPECT_STREQ(s.sigvs, r.sigvs);
    EXPECT_STREQ(s.outdev, r.outdev);
    std::string written = Read();
    if (r.line) {
      EXPECT_NE(written.find(r.line), std::string::npos) << written;
    }
    // Every key is there after the rewrite, and a second start reads the same record.
    for (const char* key : {"driver=", "indev=", "outdev=", "in1=", "in2=", "out1=", "out2=", "monoinput=",
                            "iovs=", "sigvs=", "sr=", "inchan=", "outchan="})
      EXPECT_NE(written.find(key), std::string::npos) << key;
    AppSettings again;
    ReadSettingsFile(path.c_str(), again);
    EXPECT_EQ(std::string(again.outdev), std::string(s.outdev));
    EXPECT_EQ(again.out1, s.out1);
  }
}

TEST_F(SettingsFile, RewriteKeepsForeignLinesAndTheOrderOfKeys) {
  AppSettings s = StartWith("; my notes\n[midi]\noutchan=5\n[audio]\nsr=44100\ndriver=1\n[extra]\nkeep=me\n");
  EXPECT_EQ(s.outchan, 5);
  EXPECT_EQ(Read(),
            "; my notes\n[midi]\noutchan=5\nindev=no input\noutdev=no output\ninchan=0\n"
            "[audio]\nsr=44100\ndriver=1\nindev=Default Device\noutdev=Default Device\nin1=1\nin2=2\nout1=1\n"
            "out2=2\nmonoinput=0\niovs=1024\nsigvs=32\n[extra]\nkeep=me\n");
}

// The mode the settings' temporary copy had once its text was in.
int temporary_mode = -1;
void record_temporary_mode(const char* temporary) {
  struct stat st;
  temporary_mode = stat(temporary, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// What the user made of the file stays: its mode, its links, a read-only file, its folder.
TEST_F(SettingsFile, AWriteKeepsTheModeWritesThroughALinkAndLeavesReadOnlyFilesAlone) {
  namespace fs = std::filesystem;
  const std::string original = "; mine\n[audio]\ndriver=1\n";
  enum link_kind { no_link, symlink, hard_link, symlink_loop };
  struct row {
    const char* name;
    fs::perms file_mode;
    link_kind link;
    bool saved;
  } rows[] = {
      {"0600 stays 0600", fs::perms(0600), no_link, true},
      {"0640 stays 0640", fs::perms(0640), no_link, true},
      {"a symlink's target gets the settings", fs::perms(0600), symlink, true},
      {"0444 is left alone", fs::perms(0444), no_link, false},
      {"0444 behind a link is left alone", fs::perms(0444), symlink, false},
      {"a hard-linked file is left alone", fs::perms(0600), hard_link, false},
      {"a symlink loop is left alone", fs::perms(0600), symlink_loop, false},
  };
  set_user_file_hook(record_temporary_mode);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(dir);
    fs::create_directories(dir + "/dotfiles");
    const std::string target = r.link == symlink ? dir + "/dotfiles/varnix.ini" : path;
    struct stat before {};
    if (r.link == symlink_loop) {
      fs::create_symlink("settings.ini", path);
    } else {
      std::ofstream(target, std::ios::binary) << original;
      if (r.link == symlink) fs::create_symlink("dotfiles/varnix.ini", path);
      if (r.link == hard_link) fs::create_hard_link(target, dir + "/dotfiles/varnix.ini");
      fs::permissions(target, r.file_mode);
      ASSERT_EQ(stat(target.c_str(), &before), 0);
    }

    AppSettings s;
    ReadSettingsFile(path.c_str(), s);
    temporary_mode = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteSettingsFileTo(path.c_str(), s), r.saved);
    const std::string err = testing::internal::GetCapturedStderr();
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      files += !entry.is_symlink() && entry.is_regular_file();
    EXPECT_EQ(files, r.link == symlink_loop ? 0 : r.link == hard_link ? 2 : 1);
    if (r.link == symlink_loop) {
      EXPECT_TRUE(fs::is_symlink(path));
      continue;
    }
    if (r.link == symlink) {
      EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(fs::status(target).permissions(), r.file_mode);
    std::ifstream in(target, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (r.saved) {
      EXPECT_NE(text.str().find("; mine\n[audio]\ndriver=1\nindev=Default Device\n"), std::string::npos) << text.str();
      EXPECT_EQ(err, "");
      // The copy was never more readable than the file, not even while it was written.
      ASSERT_NE(temporary_mode, -1);
      EXPECT_EQ(temporary_mode & ~static_cast<int>(r.file_mode), 0) << std::oct << temporary_mode;
    } else {
      EXPECT_EQ(text.str(), original);
      struct stat after;
      ASSERT_EQ(stat(target.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
  set_user_file_hook(nullptr);
}

TEST_F(SettingsFile, AFileThatCannotBeSavedIsToldOnceARun) {
  namespace fs = std::filesystem;
  // The folder is a file; then a read-only folder.
  const std::string blocked = dir + "/blocked";
  std::ofstream(blocked) << "not a folder";
  const std::string readonly = dir + "/readonly";
  fs::create_directories(readonly);
  fs::permissions(readonly, fs::perms(0555));
  AppSettings s;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSettingsFileTo((blocked + "/settings.ini").c_str(), s));
  WriteSettingsFileTo((blocked + "/settings.ini").c_str(), s);
  EXPECT_FALSE(WriteSettingsFileTo((readonly + "/settings.ini").c_str(), s));
  EXPECT_FALSE(fs::exists(readonly + "/settings.ini"));
  const std::string err = testing::internal::GetCapturedStderr();
  fs::permissions(readonly, fs::perms(0755));
  // Said once, whatever failed after; earlier tests of this run may have said it already.
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
  if (!err.empty()) {
    EXPECT_EQ(err.rfind("settings cannot be saved: ", 0), 0u) << err;
  }
}

TEST_F(SettingsFile, ALargeFileIsReadOnceAndWrittenOnce) {
  // 8 MB of someone else's keys before the program's sections.
  std::string big = "[notes]\n";
  const std::string line = "k=" + std::string(1000, 'x') + "\n";
  while (big.size() < 8u << 20) big += line;
  Write(big + "[audio]\ndriver=1\n");
  auto io = [](const char* field) {
    std::ifstream in("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value)
      if (key == field) return value;
    return 0ull;
  };
  const unsigned long long read_before = io("rchar:"), written_before = io("wchar:");
  AppSettings s;
  ReadSettingsFile(path.c_str(), s);
  const unsigned long long read = io("rchar:") - read_before;
  ASSERT_TRUE(WriteSettingsFileTo(path.c_str(), s));
  const unsigned long long write_read = io("rchar:") - read_before - read;
  const unsigned long long written = io("wchar:") - written_before;
  EXPECT_EQ(s.driver, 1);
  // Fifteen keys: a pass per key would read 15 times the file.
  EXPECT_LT(read, 2 * big.size()) << read;
  EXPECT_LT(write_read, 2 * big.size()) << write_read;
  EXPECT_LT(written, 2 * big.size()) << written;
}

TEST_F(SettingsFile, AStartWithAFileLackingKeysIndexesItOnce) {
  // Many sections of someone else's before an audio section that lacks most keys.
  const std::string big = ManySections(50000);
  Write(big + "[audio]\ndriver=1\n");
  const size_t before = profile_index_builds();
  AppSettings s;
  SetSettingText(s.sigvs, "record's own");
  EXPECT_TRUE(ReadAndRewriteSettingsFile(path.c_str(), s));
  // One read and one index for the read and the fifteen keys written: not one per key.
  EXPECT_EQ(profile_index_builds() - before, 1u);
  EXPECT_EQ(s.driver, 1);
  EXPECT_STREQ(s.sigvs, "32");  // a file that is there is read, with its defaults
  const std::string text = Read();
  EXPECT_EQ(text.rfind(big + "[audio]\ndriver=1\nindev=Default Device\n", 0), 0u);
  EXPECT_NE(text.find("\n\n[midi]\nindev=no input\noutdev=no output\ninchan=0\noutchan=0\n"), std::string::npos);

  // No file: the record stays as it is and is written.
  std::filesystem::remove(path);
  AppSettings fresh;
  EXPECT_TRUE(ReadAndRewriteSettingsFile(path.c_str(), fresh));
  EXPECT_EQ(Read(), kFirstStartFile);
}

// A bridged ALSA device's JACK MIDI port ("a2j:<device> [24] (capture): <device> MIDI In DAW
// Port 1") of the given length.
std::string bridged_port(size_t bytes) {
  const std::string fixed = "a2j: [24] (capture):  MIDI In DAW Port 1";
  const std::string device((bytes - fixed.size()) / 2, 'K');
  const std::string name =
      "a2j:" + device + " [24] (capture): " + device + ((bytes - fixed.size()) % 2 ? "X" : "") + " MIDI In DAW Port 1";
  EXPECT_EQ(name.size(), bytes);
  return name;
}

// What the preferences dialog shows and opens for a saved output device and MIDI input of a
// name, with devices that report that name.
struct DialogWith {
  explicit DialogWith(const std::string& name) : devices(current), dialog(devices, current, saved) {
    devices.SetDevices(0, {{"Default Device", 0, 2}, {name, 0, 2}});
    devices.midi_inputs = {"off", "Loop Port", name};
  }
  void Open() { ASSERT_TRUE(PreferencesDialogProc(dialog, preferences_message::create, 0)); }
  void Pick(int list, int idx) {
    dialog.lists.List(list).Select(idx);
    PreferencesDialogProc(dialog, preferences_message::selection_change, list);
  }
  AppSettings current, saved;
  fake_preferences_backend devices;
  preferences_dialog dialog;
};

TEST(SettingsRecord, ATextHoldsTheLongestNameJackOrAlsaGives) {
  EXPECT_LE(jack_port_name_size(), kSettingsTextSize);
  // RtMidi's ALSA port names: "client:port c:p", client and port names as the sequencer holds
  // them, a client number below 256 and a port number below 256.
  constexpr size_t alsa_name = sizeof(snd_seq_client_info::name) - 1 + 1 + sizeof(snd_seq_port_info::name) - 1 +
                               std::char_traits<char>::length(" 255:255");
  static_assert(alsa_name < kSettingsTextSize);
}

TEST_F(SettingsFile, NamesAsLongAsJackAndAlsaMakeThemAreKeptWholeAndLongerOnesRefused) {
  struct row {
    size_t bytes;
    bool fits;
  } rows[] = {{99, true}, {100, true}, {102, true}, {300, true}, {kSettingsTextSize - 1, true},
              {kSettingsTextSize, false}, {4000, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.bytes);
    const std::string name = bridged_port(r.bytes);
    const std::string lines = "outdev=" + name + "\n";
    const std::string midi_line = "[midi]\nindev=" + name + "\n";
    if (r.fits) {
      // Chosen, written, read at the next start and written back: whole every time.
      AppSettings chosen;
      ASSERT_TRUE(SetSettingText(chosen.outdev, name.c_str()));
      ASSERT_TRUE(SetSettingText(chosen.midi_indev, name.c_str()));
      ASSERT_TRUE(WriteSettingsFileTo(path.c_str(), chosen));
      const std::string written = Read();
      EXPECT_NE(written.find(lines), std::string::npos) << written;
      EXPECT_NE(written.find(midi_line), std::string::npos) << written;
      AppSettings started;
      testing::internal::CaptureStderr();
      ASSERT_TRUE(ReadAndRewriteSettingsFile(path.c_str(), started));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(std::string(started.outdev), name);
      EXPECT_EQ(std::string(started.midi_indev), name);
      EXPECT_EQ(Read(), written);

      // Looked up and opened whole: the dialog finds both and opens the port by its full name.
      DialogWith prefs(name);
      CopySettings(prefs.current, started);
      prefs.Open();
      EXPECT_EQ(prefs.dialog.lists.List(preferences_ids::kOutputDeviceList).Selected(), 1);
      EXPECT_EQ(prefs.dialog.lists.List(preferences_ids::kMidiInputList).Selected(), 2);
      prefs.Pick(preferences_ids::kMidiInputList, 1);
      prefs.Pick(preferences_ids::kMidiInputList, 2);
      EXPECT_EQ(prefs.devices.log.back(), "OpenMidiInput " + name);
      EXPECT_EQ(std::string(prefs.current.midi_indev), name);
      EXPECT_EQ(prefs.devices.Count("WriteSettingsFile"), 0);
    } else {
      // In the file (an edit by hand): refused with a line each, and the file keeps the text
      // through the start's rewrite and any write that does not change the choice.
      const std::string original = "[audio]\ndriver=0\n" + lines + midi_line;
      Write(original);
      AppSettings started;
      testing::internal::CaptureStderr();
      ASSERT_TRUE(ReadAndRewriteSettingsFile(path.c_str(), started));
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
      EXPECT_NE(err.find("audio/outdev"), std::string::npos) << err;
      EXPECT_NE(err.find("midi/indev"), std::string::npos) << err;
      EXPECT_STREQ(started.outdev, "Default Device");
      EXPECT_STREQ(started.midi_indev, "off");
      std::string written = Read();
      EXPECT_EQ(written.rfind("[audio]\ndriver=0\n" + lines, 0), 0u) << written;
      EXPECT_NE(written.find(midi_line), std::string::npos) << written;
      ASSERT_TRUE(WriteSettingsFileTo(path.c_str(), started));
      EXPECT_EQ(Read(), written);
      // A real choice replaces it.
      ASSERT_TRUE(SetSettingText(started.outdev, "hw:1"));
      ASSERT_TRUE(WriteSettingsFileTo(path.c_str(), started));
      written = Read();
      EXPECT_NE(written.find("\noutdev=hw:1\n"), std::string::npos) << written;
      EXPECT_NE(written.find(midi_line), std::string::npos) << written;

      // Offered in a list: refused, the port in use stays and nothing opens.
      DialogWith prefs(name);
      ASSERT_TRUE(SetSettingText(prefs.current.midi_indev, "Loop Port"));
      prefs.Open();
      testing::internal::CaptureStderr();
      prefs.Pick(preferences_ids::kMidiInputList, 2);
      const std::string pick_err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(std::count(pick_err.begin(), pick_err.end(), '\n'), 1) << pick_err;
      EXPECT_STREQ(prefs.current.midi_indev, "Loop Port");
      EXPECT_EQ(prefs.dialog.lists.List(preferences_ids::kMidiInputList).Selected(), 1);
      EXPECT_EQ(prefs.devices.Count("OpenMidiInput " + name), 0);
    }
  }
}

TEST(SettingsRecord, TextCopiesAreWholeOrRefused) {
  AppSettings s;
  const std::string longest(kSettingsTextSize - 1, 'q');
  EXPECT_TRUE(SetSettingText(s.outdev, longest.c_str()));
  EXPECT_EQ(std::string(s.outdev), longest);
  EXPECT_STREQ(s.sr, "96000");  // the next field is untouched
  const std::string too_long = longest + "r";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SetSettingText(s.indev, too_long.c_str()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(s.indev, "Default Device");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(SetSettingText(s.sr, nullptr));
  EXPECT_STREQ(s.sr, "");
}

TEST(SettingsRecord, CopyIsWholeAndFieldByField) {
  AppSettings a, b;
  a.driver = 1;
  SetSettingText(a.outdev, "system");
  SetSettingText(a.midi_indev, "port");
  StoreInputChannel(a, 9);
  a.outchan = 4;
  a.out1 = 3;
  CopySettings(b, a);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(SettingsRecord, DecimalOfTexts) {
  struct {
    const char* text;
    long expect;
  } cases[] = {{"1024", 1024}, {" 32", 32}, {"-5", -5}, {"", 0}, {"abc", 0}, {"48000x", 48000}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(SettingsDecimal(c.text), c.expect) << (c.text ? c.text : "null");
}

}  // namespace
