// The check a downloaded data file passes before it replaces a good one: the loader's own
// rules for the index and the string files, what a version marker holds, the per-file caps,
// and which temporaries of a download a data folder keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "data_set_check.h"
#include "http_client.h"
#include "instrument_loader.h"
#include "instrument_writer.h"
#include "temp_folder.h"

namespace {

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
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

// Only temporaries nobody has written for longer than a download's stall allows go, whatever
// their download's target: those of a download under way, in this process or another, stay;
// other files are never touched.
TEST_F(DataSetCheckTest, OnlyStaleTemporariesOfDataFilesAreRemoved) {
  const std::string d = folder.path;
  const auto now = std::filesystem::file_time_type::clock::now();
  const auto stale = now - std::chrono::seconds(stale_part_seconds() + 60);
  struct row {
    std::string name;
    bool old;
    bool removed;
  } rows[] = {
      {"Instrument.3.ZorbilTanqData.part", true, true},
      {"Instrument.3.ZorbilTanqData.4242-7.part", true, true},
      {"v.145.ZorbilTanqData.4242-8.part", true, true},
      {"Instrument.5.ZorbilTanqData.4243-0.part", false, false},
      {"Instrument.5.ZorbilTanqData.part", false, false},
      {"song.part", true, false},
      {"Instrument.2.ZorbilTanqData", true, false},
      // The announcement picture's, and any other target's, by the same age rule.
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
  };
  for (const row& r : rows) {
    WriteFile(d + r.name, "bytes");
    if (r.old) std::filesystem::last_write_time(d + r.name, stale);
  }
  remove_stale_partial_files(d.c_str());
  for (const row& r : rows) EXPECT_EQ(std::filesystem::exists(d + r.name), !r.removed) << r.name;
}

}  // namespace
