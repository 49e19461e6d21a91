/*
 * Checks how open_data_file handles folders: opening for writing creates the missing data folder
 * chain, while reading a missing path or writing a path outside that chain creates no folders and
 * returns null. A null path also returns null.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data_file.h"

namespace fs = std::filesystem;

TEST(DataFile, WriteCreatesTheFolderChainTopDownAndReadCreatesNothing) {
  std::string tmpl = (fs::temp_directory_path() / "varnix-df-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  std::string root = tmpl;

  std::string reading = root + "/r/ZorbilTanq/varnix/DATA/x.ZorbilTanqData";
  EXPECT_EQ(open_data_file(reading.c_str(), "rb"), nullptr);
  EXPECT_FALSE(fs::exists(root + "/r"));

  std::string writing = root + "/home/ZorbilTanq/varnix/DATA/x.ZorbilTanqData";
  FILE* f = open_data_file(writing.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("ok", f);
  std::fclose(f);
  EXPECT_TRUE(fs::is_directory(root + "/home/ZorbilTanq/varnix/DATA"));

  // A path without the chain's names gets no folders made for it.
  std::string elsewhere = root + "/other/place/file";
  EXPECT_EQ(open_data_file(elsewhere.c_str(), "w"), nullptr);
  EXPECT_FALSE(fs::exists(root + "/other"));
  EXPECT_EQ(open_data_file(nullptr, "rb"), nullptr);
  fs::remove_all(root);
}
