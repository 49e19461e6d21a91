#pragma once
// A fresh folder per test holding one initialisation file, written and read back whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class IniFileFixture : public ::testing::Test {
 protected:
  explicit IniFileFixture(const char* file_name) : file_name(file_name) {}
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-ini-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir + "/" + file_name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Many sections of someone else's ("[s0]" with "k=v", ...): a file large in lines and sections.
  static std::string ManySections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "[s" + std::to_string(i) + "]\nk=v\n";
    return text;
  }
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string file_name, dir, path;
};
