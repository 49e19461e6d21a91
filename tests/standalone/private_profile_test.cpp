// The initialisation-file reader and writer, read and written as the system's profile calls do.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ini_file_fixture.h"
#include "private_profile.h"
#include "registry.h"

namespace {

class Profile : public IniFileFixture {
 protected:
  Profile() : IniFileFixture("test.ini") {}
  // A 200-byte buffer with a default size of 100, so a test can pass a smaller size and see the
  // value cut without writing past the array.
  std::string Get(const char* section, const char* key, const char* def = "DEF", size_t size = 100) {
    char buf[200];
    profile_get_string(path.c_str(), section, key, def, buf, size);
    return buf;
  }
};

// The file mixes CRLF and LF line ends, pads a key and value with spaces, repeats a key, and has a
// second "[audio]" section that differs from the first only in case.
TEST_F(Profile, ReadsValuesAsTheSystemDoes) {
  Write("; comment\r\n"
        "[Audio]\r\n"
        "  SR = 44100  \r\n"
        "quoted=\"Default Device\"\r\n"
        "single='x y'\r\n"
        "empty=\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "[audio]\n"
        "late=never read\n"
        "[midi]\n"
        "indev=Port: A=B\n");
  // Each row names a section, a key and the text expected back; "DEF" is Get's default, so it
  // marks a key that was not found, as opposed to one that is present but empty.
  struct {
    const char *section, *key, *expect;
  } cases[] = {
      {"audio", "sr", "44100"},           // names ignore case, spaces trimmed
      {"AUDIO", "Sr", "44100"},
      {"audio", "quoted", "Default Device"},  // outer quotes dropped
      {"audio", "single", "x y"},
      {"audio", "empty", ""},             // present but empty: not the default
      {"audio", "dup", "first"},          // the first key wins
      {"audio", "late", "DEF"},           // only the first section of a name is read
      {"midi", "indev", "Port: A=B"},     // the value runs from the first "="
      {"midi", "missing", "DEF"},
      {"nosection", "sr", "DEF"},
  };
  // Streaming section and key into the failure message names the failing row.
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expect) << c.section << "/" << c.key;
}

// Nothing has been written at path, so both calls fall back to the default they pass in.
TEST_F(Profile, MissingFileGivesTheDefault) {
  EXPECT_EQ(Get("audio", "sr", "96000"), "96000");
  EXPECT_EQ(profile_get_int(path.c_str(), "audio", "driver", 7), 7u);
}

TEST_F(Profile, StringsAreCutToTheBuffer) {
  Write("[a]\nk=" + std::string(150, 'x') + "\n");
  char buf[16];
  // Filling with '#' first shows any byte the call writes beyond the size it was given.
  std::memset(buf, '#', sizeof buf);
  // With size 10, nine characters plus the terminator fit, and the return counts characters
  // without the terminator: 9.
  EXPECT_EQ(profile_get_string(path.c_str(), "a", "k", "", buf, 10), 9u);
  EXPECT_EQ(std::string(buf), std::string(9, 'x'));
  EXPECT_EQ(buf[10], '#');  // nothing written past the size given
}

TEST_F(Profile, IntegersTakeTheLeadingDigits) {
  struct {
    const char* value;
    uint32_t expect;
  } cases[] = {
      {"42", 42},        {"  42", 42},        {"42abc", 42},   {"abc", 0},
      {"+7", 7},         {"-1", 0xFFFFFFFFu}, {"0x10", 0},     {"65537", 65537},
      {"4294967297", 1},  // wraps in 32 bits
  };
  for (const auto& c : cases) {
    // Each case rewrites the file and adds an "empty=" key, which the checks after the loop use.
    Write(std::string("[a]\nk=") + c.value + "\nempty=\n");
    EXPECT_EQ(profile_get_int(path.c_str(), "a", "k", 99), c.expect) << c.value;
  }
  // Unlike the string read, which returns "", an empty value here gives the default 99, the same
  // as a missing key.
  EXPECT_EQ(profile_get_int(path.c_str(), "a", "empty", 99), 99u);
  EXPECT_EQ(profile_get_int(path.c_str(), "a", "none", 99), 99u);
}

TEST_F(Profile, WritesKeepEverythingElseInPlace) {
  Write("; mine\n[audio]\nsr=44100\nextra=keep\n\n[other]\nx=1\n");
  // The section matches case-insensitively, but the line is rewritten with the key's spelling as
  // passed, so the expected text has "SR=48000".
  ASSERT_TRUE(profile_write_string(path.c_str(), "AUDIO", "SR", "48000"));  // changes the line in place
  ASSERT_TRUE(profile_write_string(path.c_str(), "audio", "iovs", "256"));  // after the last entry
  // The new section goes at the end, preceded by a blank line.
  ASSERT_TRUE(profile_write_string(path.c_str(), "midi", "indev", "off"));  // a new section at the end
  EXPECT_EQ(Read(), "; mine\n[audio]\nSR=48000\nextra=keep\niovs=256\n\n[other]\nx=1\n\n[midi]\nindev=off\n");
}

TEST_F(Profile, NewFileAndLineBreaksInValues) {
  ASSERT_TRUE(profile_write_string(path.c_str(), "audio", "outdev", "evil\n[midi]\nindev=x"));
  EXPECT_EQ(Read(), "[audio]\noutdev=evil [midi] indev=x\n");
  EXPECT_EQ(Get("midi", "indev"), "DEF");
}

TEST_F(Profile, UnwritableFileReportsFailureAndLeavesNothing) {
  std::string missing = dir + "/no/such/folder/x.ini";
  EXPECT_FALSE(profile_write_string(missing.c_str(), "a", "k", "v"));
  // A failed write creates no folders along the path.
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}

// The registry's INI files take one value and keep every other line as the user left it.
class RegistryFile : public IniFileFixture {
 protected:
  RegistryFile() : IniFileFixture("HKCU.ini") {}
  void SetUp() override {
    IniFileFixture::SetUp();
    // Set after the base SetUp has made dir, so the current-user hive resolves to the fixture's
    // "HKCU.ini"; TearDown unsets it before the base tears down.
    setenv("VARNIX_REGISTRY_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VARNIX_REGISTRY_DIR");
    IniFileFixture::TearDown();
  }
};

TEST_F(RegistryFile, AWriteKeepsCommentsBlanksAndModeAndReplacesTheFileWhole) {
  const std::string key = "SOFTWARE\\ZORBIL TANQ\\varnix\\settings";
  // The trailing spaces on "Other" must survive, because only the changed line is rewritten.
  Write("; installed by the setup\n[" + key + "]\n# keep\nPath=/old  \nOther=x y   \n\n[elsewhere]\nPath=stay\n");
  // The file's 0600 mode must still hold after the replace.
  chmod(path.c_str(), 0600);
  const std::string old_text = Read();
  // Held open: a file truncated and rewritten in place would change under this reader.
  std::ifstream held(path, std::ios::binary);
  ASSERT_TRUE(held.is_open());
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Path", "/new"));
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Added", "1"));
  EXPECT_EQ(Read(), "; installed by the setup\n[" + key + "]\n# keep\nPath=/new\nOther=x y   \nAdded=1\n\n"
                    "[elsewhere]\nPath=stay\n");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  std::stringstream still;
  still << held.rdbuf();
  EXPECT_EQ(still.str(), old_text);  // a new file was renamed over the old one
  registry_key k;
  ASSERT_TRUE(k.Open(registry_hive::current_user, key));
  registry_value v;
  // Value 0 is "Path": the "# keep" line is not counted as a value.
  ASSERT_TRUE(k.EnumValue(0, v));
  EXPECT_EQ(v.name + "=" + v.data, "Path=/new");
}

TEST_F(RegistryFile, ALinkedFileIsWrittenThroughAndAReadOnlyOneIsLeftAlone) {
  const std::string key = "K";
  std::filesystem::create_directories(dir + "/real");
  const std::string target = dir + "/real/registry.ini";
  std::ofstream(target) << "[K]\nPath=/old\n";
  // The relative link resolves against dir to real/registry.ini.
  std::filesystem::create_symlink("real/registry.ini", path);
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Path", "/new"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Read(), "[K]\nPath=/new\n");

  // With the target read-only, the write fails, leaves the text as it was, and names the cause on
  // stderr.
  chmod(target.c_str(), 0444);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(registry_set_string(registry_hive::current_user, key, "Path", "/newer"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read(), "[K]\nPath=/new\n");
  EXPECT_NE(err.find("read-only"), std::string::npos) << err;
}

}  // namespace
