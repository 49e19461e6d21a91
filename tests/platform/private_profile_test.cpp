// The initialisation-file reader and writer, read and written as the system's profile calls do.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // Reads into a 200-byte stack buffer while passing size (100 by default) as the limit, so any
  // size up to 200 stays inside buf; "DEF" coming back means the key was not found.
  std::string Get(const char* section, const char* key, const char* def = "DEF", size_t size = 100) {
    char buf[200];
    profile_get_string(path.c_str(), section, key, def, buf, size);
    return buf;
  }
};

TEST_F(Profile, ReadsValuesAsTheSystemDoes) {
  // CRLF and bare LF endings are mixed, and a second lowercase "[audio]" follows the first, so the
  // cases can show which section is read.
  Write("; comment\r\n"
        "[Audio]\r\n"
        "  SR = 44100  \r\n"
        "quoted=\"Default Device\"\r\n"
        "single='x y'\r\n"
        "empty=\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "# hidden=1\r\n"
        "[audio]\n"
        "late=never read\n"
        "[ midi ]\n"
        "indev=Port: A=B\n");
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
      {"audio", "# hidden", "DEF"},       // "#" starts a comment as ";" does
      {"midi", "indev", "Port: A=B"},     // the value runs from the first "="; blanks round the section name
      {"midi", "missing", "DEF"},
      {"nosection", "sr", "DEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expect) << c.section << "/" << c.key;
}

TEST_F(Profile, MissingFileGivesTheDefault) {
  // With no file at all both readers return the default given, the integer one as an unsigned
  // value.
  EXPECT_EQ(Get("audio", "sr", "96000"), "96000");
  EXPECT_EQ(profile_get_int(path.c_str(), "audio", "driver", 7), 7u);
}

TEST_F(Profile, StringsAreCutToTheBuffer) {
  Write("[a]\nk=" + std::string(150, 'x') + "\n");
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  // The size 10 counts the terminator: 9 characters are copied and 9 returned, buf[9] takes the
  // terminator, and buf[10] keeps its '#' fill.
  EXPECT_EQ(profile_get_string(path.c_str(), "a", "k", "", buf, 10), 9u);
  EXPECT_EQ(std::string(buf), std::string(9, 'x'));
  EXPECT_EQ(buf[10], '#');  // nothing written past the size given
}

TEST_F(Profile, IntegersTakeTheLeadingDigits) {
  // Leading blanks and a sign are taken, digits stop at the first other character, and the result
  // wraps in 32 bits: -1 gives 0xFFFFFFFF, 4294967297 = 2^32 + 1 gives 1, and "0x10" stops at the
  // x, giving 0.
  struct {
    const char* value;
    uint32_t expect;
  } cases[] = {
      {"42", 42},        {"  42", 42},        {"42abc", 42},   {"abc", 0},
      {"+7", 7},         {"-1", 0xFFFFFFFFu}, {"0x10", 0},     {"65537", 65537},
      {"4294967297", 1},  // wraps in 32 bits
  };
  for (const auto& c : cases) {
    // Each case rewrites the whole file, so the two checks after the loop read the last file
    // written, which also holds the empty key.
    Write(std::string("[a]\nk=") + c.value + "\nempty=\n");
    EXPECT_EQ(profile_get_int(path.c_str(), "a", "k", 99), c.expect) << c.value;
  }
  // An empty value gives the integer default, whereas profile_get_string returns "" for the same
  // line.
  EXPECT_EQ(profile_get_int(path.c_str(), "a", "empty", 99), 99u);
  EXPECT_EQ(profile_get_int(path.c_str(), "a", "none", 99), 99u);
}

TEST_F(Profile, WritesKeepEverythingElseInPlace) {
  Write("; mine\n[audio]\nsr=44100\nextra=keep\n\n[other]\nx=1\n");
  // The section and key match without case and the existing line is rewritten with the caller's
  // spelling; the new key goes after the section's last entry, ahead of the blank line; the
  // unknown section is appended after a blank line.
  ASSERT_TRUE(profile_write_string(path.c_str(), "AUDIO", "SR", "48000"));  // changes the line in place
  ASSERT_TRUE(profile_write_string(path.c_str(), "audio", "iovs", "256"));  // after the last entry
  ASSERT_TRUE(profile_write_string(path.c_str(), "midi", "indev", "off"));  // a new section at the end
  EXPECT_EQ(Read(), "; mine\n[audio]\nSR=48000\nextra=keep\niovs=256\n\n[other]\nx=1\n\n[midi]\nindev=off\n");
}

TEST_F(Profile, NewFileAndLineBreaksInValues) {
  ASSERT_TRUE(profile_write_string(path.c_str(), "audio", "outdev", "evil\n[midi]\nindev=x"));
  // Each line break in the value becomes a space, so the value stays on one line and no [midi]
  // section appears for the next read to find.
  EXPECT_EQ(Read(), "[audio]\noutdev=evil [midi] indev=x\n");
  EXPECT_EQ(Get("midi", "indev"), "DEF");
}

TEST_F(Profile, SectionAndKeyNamesThatWouldNotReadBackAreRefused) {
  const std::string original = "; mine\n[audio]\nindev=keep\n";
  struct row {
    const char* name;
    const char* section;
    const char* key;
  } rows[] = {
      {"a key adding a section", "audio", "a\n[midi]\nindev"},
      {"a key with a carriage return", "audio", "a\rb"},
      {"a key read as a comment", "audio", ";indev"},
      {"a key read as a hash comment", "audio", "#indev"},
      {"a key read as a header", "audio", "[midi]"},
      {"a key with =", "audio", "in=dev"},
      {"a key with a blank at its end", "audio", "indev "},
      {"a key with a blank at its start", "audio", "\tindev"},
      {"an empty key", "audio", ""},
      {"a section with a line break", "audio]\n[midi", "indev"},
      {"a section with ]", "audio]x", "indev"},
      {"a section read as a comment", ";audio", "indev"},
      {"a section read as a hash comment", "#audio", "indev"},
      {"a section starting with [", "[audio", "indev"},
      {"an empty section", "", "indev"},
  };
  // Each name is tried both through the file-level write and through Set on a loaded profile_file,
  // and neither may change the text; the file is rewritten before every row so one row cannot
  // affect the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Write(original);
    EXPECT_FALSE(profile_write_string(path.c_str(), r.section, r.key, "x"));
    EXPECT_EQ(Read(), original);
    profile_file file;
    ASSERT_TRUE(file.Load(path.c_str()));
    EXPECT_FALSE(file.Set(r.section, r.key, "x"));
    EXPECT_EQ(file.Text(), original);
  }
  // Names of every other kind are taken, and read back.
  Write(original);
  // Here ';', '#', '[' and ']' sit after the first character of each name, unlike the refused
  // rows, and the value reads back under both names.
  ASSERT_TRUE(profile_write_string(path.c_str(), "SOFTWARE\\x;y#z", "a;b#c[d]", "v"));
  EXPECT_EQ(Get("SOFTWARE\\x;y#z", "a;b#c[d]"), "v");
}

// With 20000 sections ahead of [audio], rebuilding the section index per call would be costly; the
// 50 passes make 150 Set and Get calls, and with Save they must add exactly one build.
TEST_F(Profile, KeysAddedToALargeFileNeverIndexItAgain) {
  const std::string big = ManySections(20000);
  Write(big + "[audio]\ndriver=1\n");
  const size_t before = profile_index_builds();
  profile_file file;
  ASSERT_TRUE(file.Load(path.c_str()));
  for (int i = 0; i < 50; ++i) {
    const std::string key = "key" + std::to_string(i);
    file.Set("audio", key.c_str(), "x");
    // i % 3 spreads the keys over new0, new1 and new2, so new0 receives key0, key3 and so on.
    file.Set(("new" + std::to_string(i % 3)).c_str(), key.c_str(), "y");
    std::string value;
    ASSERT_TRUE(file.Get("audio", key.c_str(), &value));
  }
  ASSERT_TRUE(file.Save(path.c_str(), nullptr));
  EXPECT_EQ(profile_index_builds() - before, 1u);
  const std::string text = Read();
  // rfind with position 0 tests a prefix: the original text is kept byte for byte and the new
  // audio keys follow driver=1 in the order they were set.
  EXPECT_EQ(text.rfind(big + "[audio]\ndriver=1\nkey0=x\nkey1=x\n", 0), 0u);
  EXPECT_NE(text.find("\n\n[new0]\nkey0=y\nkey3=y\n"), std::string::npos);
  char buf[8];
  // key47 went to new2, since 47 % 3 = 2.
  profile_get_string(path.c_str(), "new2", "key47", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "y");
}

TEST_F(Profile, ValuesReadBackAsWritten) {
  // Values with blanks or quotes at their ends would be trimmed or unquoted on reading, so they
  // must be stored in a form that reads back exactly; a lone quote is included.
  const char* values[] = {"plain", "", "  padded  ", "\"quoted\"", "'single'", "a \"b\" c", "dword:10", "\""};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(profile_write_string(path.c_str(), "a", "k", v));
    EXPECT_EQ(Get("a", "k"), v);
  }
  ASSERT_TRUE(profile_write_string(path.c_str(), "a", "k", "plain"));
  EXPECT_EQ(Read(), "[a]\nk=plain\n");  // quotes only where they are needed
}

TEST_F(Profile, AFileLargerThanTheBoundIsNeitherReadNorReplaced) {
  // Sparse: its size alone must refuse it, without a byte read.
  for (const off_t size : {static_cast<off_t>(kMaxProfileBytes) + 1, off_t{20} << 30}) {
    SCOPED_TRACE(size);
    Write("[audio]\nsr=44100\n");
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    profile_file file;
    EXPECT_FALSE(file.Load(path.c_str()));
    EXPECT_NE(file.LoadError().find("larger than 16 MB"), std::string::npos) << file.LoadError();
    EXPECT_EQ(Get("audio", "sr"), "DEF");
    EXPECT_FALSE(profile_write_string(path.c_str(), "audio", "sr", "48000"));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(size));
  }
}

TEST_F(Profile, UnwritableFileReportsFailureAndLeavesNothing) {
  std::string missing = dir + "/no/such/folder/x.ini";
  // The folder chain does not exist: the write must fail without creating any of its folders.
  EXPECT_FALSE(profile_write_string(missing.c_str(), "a", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}

// The registry's INI files take one value and keep every other line as the user left it.
class RegistryFile : public IniFileFixture {
 protected:
  // SetUp points VARNIX_REGISTRY_DIR at the per-test folder, so the current-user hive reads and
  // writes this HKCU.ini.
  RegistryFile() : IniFileFixture("HKCU.ini") {}
  void SetUp() override {
    IniFileFixture::SetUp();
    // The 1 replaces any value already in the environment; TearDown unsets it before the folder is
    // removed.
    setenv("VARNIX_REGISTRY_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VARNIX_REGISTRY_DIR");
    IniFileFixture::TearDown();
  }
};

TEST_F(RegistryFile, AWriteKeepsCommentsBlanksAndModeAndReplacesTheFileWhole) {
  const std::string key = "SOFTWARE\\ZORBIL TANQ\\varnix\\settings";
  // The key path is the section name, backslashes and blanks included; the comments, the '#' line,
  // Other's trailing blanks and the blank line must survive, while the rewritten Path line drops
  // its trailing blanks.
  Write("; installed by the setup\n[" + key + "]\n# keep\nPath=/old  \nOther=x y   \n\n[elsewhere]\nPath=stay\n");
  chmod(path.c_str(), 0600);
  const std::string old_text = Read();
  // Held open: a file truncated and rewritten in place would change under this reader.
  std::ifstream held(path, std::ios::binary);
  ASSERT_TRUE(held.is_open());
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Path", "/new"));
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Added", "1"));
  // Added goes after Other, ahead of the blank line, and the Path under [elsewhere] keeps its
  // value.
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
  // Index 0 is the first value in file order, Path.
  ASSERT_TRUE(k.EnumValue(0, v));
  EXPECT_EQ(v.name + "=" + v.data, "Path=/new");
}

TEST_F(RegistryFile, ALinkedFileIsWrittenThroughAndAReadOnlyOneIsLeftAlone) {
  const std::string key = "K";
  std::filesystem::create_directories(dir + "/real");
  const std::string target = dir + "/real/registry.ini";
  std::ofstream(target) << "[K]\nPath=/old\n";
  // The link is relative, resolved from the link's folder; the write must reach the target and
  // leave path a link.
  std::filesystem::create_symlink("real/registry.ini", path);
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Path", "/new"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(Read(), "[K]\nPath=/new\n");

  // With the target read-only the write fails, the text stays, and stderr names the cause.
  chmod(target.c_str(), 0444);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(registry_set_string(registry_hive::current_user, key, "Path", "/newer"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read(), "[K]\nPath=/new\n");
  EXPECT_NE(err.find("read-only"), std::string::npos) << err;
}

TEST_F(RegistryFile, ValuesAreReadByTheProfileRules) {
  const std::string key = "SOFTWARE\\ZORBIL TANQ\\varnix\\settings";
  struct row {
    const char* name;
    std::string file;
    bool opens;
    std::string values;  // name=data (d for a number), one per line
  } rows[] = {
      {"blanks round the name and the value", "[" + key + "]\nPath = /dir  \n", true, "Path=/dir\n"},
      {"quotes dropped", "[" + key + "]\nPath=\"/x y\"\nOther=' z '\n", true, "Path=/x y\nOther= z \n"},
      {"blanks round the section name", "[ " + key + " ]\nPath=/p\n", true, "Path=/p\n"},
      {"the key path ignores case", "[software\\zorbil tanq\\VARNIX\\settings]\nPath=/p\n", true, "Path=/p\n"},
      {"names as written, for the caller to compare", "[" + key + "]\npath=/lower\nPath=/p\n", true,
       "path=/lower\nPath=/p\n"},
      {"comments", "[" + key + "]\n; a\n  # b\nPath=/p\n", true, "Path=/p\n"},
      {"a number", "[" + key + "]\nN=dword:1a\nQ=\"dword:1a\"\n", true, "N=d26\nQ=dword:1a\n"},
      {"the first section of a name", "[" + key + "]\nPath=/first\n[" + key + "]\nPath=/second\n", true,
       "Path=/first\n"},
      {"no such section", "[SOFTWARE]\nPath=/p\n", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Write(r.file);
    registry_key k;
    // Open fails when no section matches the key path; EnumValue then yields nothing and values
    // stays empty.
    ASSERT_EQ(k.Open(registry_hive::current_user, key), r.opens);
    std::string values;
    registry_value v;
    for (int i = 0; k.EnumValue(i, v); ++i)
      values += v.name + "=" + (v.type == registry_value::dword ? "d" : "") + v.data + "\n";
    EXPECT_EQ(values, r.values);
  }
}

TEST_F(RegistryFile, WrittenValuesReadBackAsWritten) {
  const std::string key = "K";
  const char* texts[] = {"/plain", "dword:10", " padded ", "\"quoted\"", ""};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(registry_set_string(registry_hive::current_user, key, "Path", text));
    registry_key k;
    ASSERT_TRUE(k.Open(registry_hive::current_user, key));
    registry_value v;
    ASSERT_TRUE(k.EnumValue(0, v));
    // Even "dword:10" must come back as a string, and Count of 1 shows each write replaced Path
    // instead of adding a second value.
    EXPECT_EQ(v.type, registry_value::string);
    EXPECT_EQ(v.data, text);
    EXPECT_EQ(k.Count(), 1);
  }
  // Names and key paths that could not read back are refused.
  for (const char* name : {"", " Path", "Pa=th", "; Path", "[Path"})
    EXPECT_FALSE(registry_set_string(registry_hive::current_user, key, name, "x")) << name;
  EXPECT_FALSE(registry_set_string(registry_hive::current_user, "K]x", "Path", "x"));
  // The last text written was the empty one, and none of the refused calls changed the file.
  EXPECT_EQ(Read(), "[K]\nPath=\n");
}

TEST_F(RegistryFile, NulBytesAndLineBreaksAreRefusedAndChangeNothing) {
  using namespace std::string_literals;
  const std::string original = "[K]\nPath=/old\n";
  struct row {
    const char* name;
    std::string path, value_name, value;
  } rows[] = {
      {"a NUL in the value's name", "K", "Path\0Backup"s, "/new"},
      {"a NUL in the value", "K", "Path", "/new\0/other"s},
      {"a NUL in the key path", "K\0x"s, "Path", "/new"},
      {"a line break in the value", "K", "Path", "/new\n[K2]"},
      {"a line break in the value's name", "K", "Path\nOther", "/new"},
      {"a line break in the key path", "K]\n[K2", "Path", "/new"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    Write(original);
    EXPECT_FALSE(registry_set_string(registry_hive::current_user, r.path, r.value_name, r.value));
    EXPECT_EQ(Read(), original);
  }
}

TEST_F(RegistryFile, AFileLargerThanTheBoundIsRefusedWithoutReadingIt) {
  const std::string key = "K";
  Write("[K]\nPath=/p\n");
  // A sparse file of 20 GB: only its size is looked at.
  ASSERT_EQ(truncate(path.c_str(), off_t{20} << 30), 0);
  testing::internal::CaptureStderr();
  registry_key k;
  EXPECT_FALSE(k.Open(registry_hive::current_user, key));
  EXPECT_FALSE(registry_set_string(registry_hive::current_user, key, "Path", "/new"));
  const std::string err = testing::internal::GetCapturedStderr();
  // The open and the write each print one line, hence two newlines, both naming the bound.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("larger than 16 MB"), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(path), uintmax_t{20} << 30);
}

}  // namespace
