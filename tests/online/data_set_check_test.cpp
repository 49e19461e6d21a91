// The check a downloaded data file passes before it replaces a good one: the loader's own
// rules for the index and the string files, what a version marker holds, the per-file caps,
// whether a folder holds the instrument exactly when the loader plays it, and which
// temporaries of a download a data folder keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data_set_check.h"
#include "engine/test_engine_class.h"
#include "http_client.h"
#include "instrument_loader.h"
#include "instrument_writer.h"
#include "temp_folder.h"

namespace {

namespace df = data_format;

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int32_t IntAt(const std::string& bytes, size_t at) {
  int32_t v = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Where the record of instrument 0 at (string, fret, file-order role) lies in a current-format
// index held in bytes: after the headers, the count, the name, the path and the unused int.
size_t RecordAt(const std::string& index, int string, int fret, int role) {
  size_t at = 2 * df::kBlockSize + 4;
  at += 4 + static_cast<size_t>(IntAt(index, at));
  at += 4 + static_cast<size_t>(IntAt(index, at));
  at += 4;
  return at + ((static_cast<size_t>(string) * df::kFrets + fret) * df::kRecordsPerPosition + role) *
                  df::kRecordEntrySize;
}

// What the loader plays from folder, seen by a test engine: true when every array of at least
// one float that the index names is loaded whole and equal to the string file's floats at the
// place the index names (its header 2048 bytes, the gap 8).
bool LoadsEveryNamedArrayInPlace(const std::string& folder) {
  // Between them three instances use all five pickup groups, so the load keeps every array.
  test_engine engine(folder), second(folder), third(folder);
  second.pickup_a = 2, second.pickup_b = 3, third.pickup_a = 4;
  second.MarkPickupGroupsInUse();
  third.MarkPickupGroupsInUse();
  engine.LoadInstrumentIndex();
  const std::string index = ReadFile(folder + kDataFiles[0].name);
  const bool loaded = process_bank().Loaded();
  for (int s = 0; s < df::kStrings; ++s) {
    const std::string file = ReadFile(folder + kDataFiles[s + 1].name);
    for (int f = 0; f < df::kFrets; ++f)
      for (int r = 0; r < df::kRecordsPerPosition; ++r) {
        const size_t at = RecordAt(index, s, f, r);
        const int64_t offset = IntAt(index, at), count = IntAt(index, at + 4);
        if (offset <= 0 || count <= 0) continue;
        if (!loaded) return false;
        const sample_record& record = process_bank().sample_bank[0].blocks[s][f].records[df::kRecordRoles[r].slot];
        const int64_t from = 2 * df::kBlockSize + df::kSampleAreaGap + 4 * offset;
        if (!record.data || record.loaded_count != count || from + 4 * count > static_cast<int64_t>(file.size()) ||
            std::memcmp(record.data.get(), file.data() + from, static_cast<size_t>(4 * count)) != 0)
          return false;
      }
  }
  return true;
}

class DataSetCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    good = folder.path + "good/";
    instrument_spec spec;
    spec.frets = 2;
    spec.sample_count = 300;
    ASSERT_TRUE(write_instrument(good, spec));
  }
  // A candidate for kDataFiles[k]: the good file changed by damage, beside the good set.
  bool Acceptable(int k, const std::function<void(const std::string&)>& damage) {
    const std::string candidate = folder.path + "candidate";
    std::filesystem::remove(candidate);
    std::filesystem::copy_file(good + kDataFiles[k].name, candidate);
    damage(candidate);
    return downloaded_file_acceptable(candidate.c_str(), k, good.c_str(), "ztva");
  }
  temp_folder folder;
  std::string good;
};

TEST_F(DataSetCheckTest, ADownloadedFilePassesOnlyWhatTheLoaderTakes) {
  auto resize = [](std::uintmax_t size) {
    return [size](const std::string& p) { std::filesystem::resize_file(p, size); };
  };
  auto text = [](const std::string& t) { return [t](const std::string& p) { WriteFile(p, t); }; };
  const auto as_is = [](const std::string&) {};
  struct row {
    const char* what;
    int k;
    std::function<void(const std::string&)> damage;
    bool acceptable;
  } rows[] = {
      {"the index as written", 0, as_is, true},
      // Zero bytes after the last entry: the loader takes it up to its size limit.
      {"the index padded to the loader's limit", 0, resize(instrument_files::kMaxIndexSize), true},
      {"the index one byte over the loader's limit", 0, resize(instrument_files::kMaxIndexSize + 1), false},
      {"the index cut in its last entry", 0, resize(2048 + 4 + 100000), false},
      {"a string file as written", 3, as_is, true},
      {"a string file cut before its last array", 3, resize(2048 + 8 + 1000), false},
      {"a string file cut to its header", 3, resize(2048), false},
      {"a string file one byte short of its last array", 3,
       [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1); }, false},
      {"a string file with an HTML page", 3, text("<html><body>Not found</body></html>"), false},
      {"the version marker as written", kVersionMarkerFile, as_is, true},
      {"a marker without its line end", kVersionMarkerFile, text("v.145"), true},
      {"a marker of another version", kVersionMarkerFile, text("v.146\n"), false},
      {"a marker with more after its version", kVersionMarkerFile, text("v.145\nv.146\n"), false},
      {"an HTML page as the marker", kVersionMarkerFile, text("<html><body>404 Not Found</body></html>\n"), false},
      {"an empty marker", kVersionMarkerFile, text(""), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Acceptable(r.k, r.damage), r.acceptable);
  }
}

// The index over the loader's limit is no data set either: the next start offers the
// download again instead of taking it for a silent instrument.
TEST_F(DataSetCheckTest, AnIndexOverTheLimitIsNoDataSet) {
  ASSERT_TRUE(data_set_present(good.c_str(), "ztva"));
  std::filesystem::resize_file(good + kDataFiles[0].name, instrument_files::kMaxIndexSize + 1);
  EXPECT_FALSE(data_set_present(good.c_str(), "ztva"));
}

TEST_F(DataSetCheckTest, NamesAndCapsFollowTheLoader) {
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(kDataFiles[k].name, "Instrument." + std::to_string(k) + ".ZorbilTanqData");
  EXPECT_STREQ(kDataFiles[kVersionMarkerFile].name, "v.145.ZorbilTanqData");
  EXPECT_EQ(data_file_cap(0), instrument_files::kMaxIndexSize);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(data_file_cap(k), instrument_files::kMaxSampleFileSize);
  // Room for an array at the largest offset with the largest length a record can give.
  EXPECT_GE(instrument_files::kMaxSampleFileSize, 2048 + 8 + 4 * (2 * int64_t{INT32_MAX}));
  EXPECT_GE(data_file_cap(kVersionMarkerFile), 6);
  // With the index in place a string file is held to what the index names, generously.
  for (int k = 1; k < 8; ++k) {
    SCOPED_TRACE(k);
    const int64_t real = static_cast<int64_t>(std::filesystem::file_size(good + kDataFiles[k].name));
    EXPECT_GE(data_file_cap(k, good.c_str()), real + (int64_t{64} << 20));
    EXPECT_LT(data_file_cap(k, good.c_str()), int64_t{1} << 30);
  }
}

// The folder counts as holding the instrument exactly when the loader plays every array the
// index names from the place it names: one seek to the first array, then back to back. An
// index naming an array elsewhere is refused by the check, the download's check and the
// loader alike; an empty array takes no room and may be named anywhere.
TEST(DataSetLayout, TheCheckSaysPresentExactlyWhenTheLoaderPlaysEveryNamedArray) {
  temp_folder folder;
  const std::string untouched = folder.path + "untouched/";
  instrument_spec spec;
  spec.frets = 3;
  spec.sample_count = 300;
  ASSERT_TRUE(write_instrument(untouched, spec));
  const int64_t string_floats =
      (static_cast<int64_t>(std::filesystem::file_size(untouched + kDataFiles[1].name)) - 2048 - 8) / 4;
  constexpr int kLastRole = df::kRecordsPerPosition - 1;
  struct edit {
    int fret, role;
    bool count;  // the record's sample_count, else its file_offset
    std::function<int32_t(int32_t)> value;
  };
  auto set = [](int32_t v) { return [v](int32_t) { return v; }; };
  auto add = [](int32_t d) { return [d](int32_t v) { return v + d; }; };
  struct row {
    const char* what;
    std::vector<edit> edits;  // on string 0 of instrument 0
    bool present;
  } rows[] = {
      {"the instrument as written", {}, true},
      {"the first array's count one float longer", {{0, 0, true, add(1)}}, false},
      {"the first array's count 1000", {{0, 0, true, set(1000)}}, false},
      {"a middle array's count one float shorter", {{1, 9, true, add(-1)}}, false},
      {"an empty record made a zero-length array named far out",
       {{5, 1, false, set(1 << 30)}, {5, 1, true, set(0)}}, true},
      // The arrays after it move up into its room, so none of them lies where it is named.
      {"a middle array made zero-length and named far out", {{1, 4, false, set(1 << 30)}, {1, 4, true, set(0)}},
       false},
      {"a count without an array", {{7, 2, true, set(5000)}}, true},
      {"the last array's offset past the end", {{2, kLastRole, false, set(static_cast<int32_t>(string_floats + 10))}},
       false},
      {"the last array's offset one float on", {{2, kLastRole, false, add(1)}}, false},
      {"the offsets of two records swapped", {{1, 2, false, add(300)}, {1, 3, false, add(-300)}}, false},
      {"an array named on an empty fret past the others", {{4, 1, false, set(1)}, {4, 1, true, set(300)}}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string d = folder.path + "case/";
    std::filesystem::remove_all(d);
    std::filesystem::copy(untouched, d);
    const std::string index_path = d + kDataFiles[0].name;
    std::string index = ReadFile(index_path);
    for (const edit& e : r.edits) {
      const size_t at = RecordAt(index, 0, e.fret, e.role) + (e.count ? 4 : 0);
      const int32_t v = e.value(IntAt(index, at));
      std::memcpy(index.data() + at, &v, 4);
    }
    WriteFile(index_path, index);

    const bool loads = LoadsEveryNamedArrayInPlace(d);
    EXPECT_EQ(loads, r.present);
    EXPECT_EQ(data_set_present(d.c_str(), "ztva"), loads);
    // The download takes exactly the files that make such a set.
    EXPECT_EQ(downloaded_file_acceptable(index_path.c_str(), 0, untouched.c_str(), "ztva"), loads);
    if (loads) {
      for (int k = 1; k < kDataFileCount; ++k)
        EXPECT_TRUE(downloaded_file_acceptable((d + kDataFiles[k].name).c_str(), k, d.c_str(), "ztva")) << k;
    }
  }
}

// Only temporaries nobody has written for longer than a download's stall allows go, and only
// regular files named exactly as the downloads name them (a data file's or the announcement
// picture's, and a data file's "<name>.part" of earlier versions): those of a download under
// way, in this process or another, stay; folders, links and users' files are never touched.
TEST_F(DataSetCheckTest, OnlyStaleTemporariesOfDataFilesAreRemoved) {
  const std::string d = folder.path;
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto stale = now - std::chrono::seconds(stale_part_seconds() + 60);
  enum kind { file, folder_entry, link };
  struct row {
    std::string name;
    bool old;
    bool removed;
    kind is = file;
  } rows[] = {
      {"Instrument.3.ZorbilTanqData.part", true, true},
      {"Instrument.3.ZorbilTanqData.4242-7.part", true, true},
      {"Instrument.0.ZorbilTanqData.1-0.part", true, true},
      {"v.145.ZorbilTanqData.4242-8.part", true, true},
      {"v.145.ZorbilTanqData.part", true, true},
      {"Instrument.5.ZorbilTanqData.4243-0.part", false, false},
      {"Instrument.5.ZorbilTanqData.part", false, false},
      {"song.part", true, false},
      {"notes.part", true, false},
      {"Instrument.2.ZorbilTanqData", true, false},
      // The announcement picture's, by the same age rule.
      {"news_7.png.4242-3.part", true, true},
      {"news_7.png.4243-12.part", false, false},
      // Names this download scheme never makes.
      {"news_7.png.part", true, false},
      {".4242-3.part", true, false},
      {"4242-3.part", true, false},
      {"news_7.png.4242-.part", true, false},
      {"news_7.png.-3.part", true, false},
      {"news_7.png.4242_3.part", true, false},
      {"news_7.png.42a2-3.part", true, false},
      {"Instrument.3.ZorbilTanqData.04242-7.part", true, false},
      {"news 7.png.4242-3.part", true, false},
      // A user's files that only look like them.
      {"mix.2024-05.part", true, false},
      {"Instrument.1.ZorbilTanqData backup copy.part", true, false},
      {"Instrument.1.ZorbilTanqData.4242-7.part.part", true, false},
      {"Instrument.1.ZorbilTanqDataX.4242-7.part", true, false},
      // Entries of a temporary's name that are no regular file.
      {"x.123-1.part", true, false, folder_entry},
      {"Instrument.4.ZorbilTanqData.4242-9.part", true, false, folder_entry},
      {"Instrument.2.ZorbilTanqData.part", true, false, folder_entry},
      {"Instrument.6.ZorbilTanqData.4242-10.part", true, false, link},
  };
  // What the link points to: a user's file elsewhere, old too.
  const std::string target = d + "elsewhere/take.wav";
  std::filesystem::create_directories(d + "elsewhere");
  WriteFile(target, "the user's take");
  std::filesystem::last_write_time(target, stale);
  const auto stale_time = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) -
                          stale_part_seconds() - 60;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = d + r.name;
    if (r.is == folder_entry) {
      ASSERT_TRUE(std::filesystem::create_directory(path));
    } else if (r.is == link) {
      std::filesystem::create_symlink(target, path);
    } else {
      WriteFile(path, "bytes");
    }
    // The entry's own time, a link's too, never what it points to.
    const timespec times[2] = {{stale_time, 0}, {stale_time, 0}};
    if (r.old) {
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  remove_stale_partial_files(d.c_str());
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = d + r.name;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st) == 0, !r.removed);
    if (r.removed) continue;
    // Still what it was: the folder a folder, the link a link.
    EXPECT_EQ(S_ISDIR(st.st_mode), r.is == folder_entry);
    EXPECT_EQ(S_ISLNK(st.st_mode), r.is == link);
  }
  EXPECT_EQ(ReadFile(target), "the user's take");
}

}  // namespace
