#pragma once
// A temporary folder of its own for a test, removed afterwards; its path ends with '/'.
#include <stdlib.h>

#include <filesystem>
#include <string>

class temp_folder {
 public:
  temp_folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-online-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl + "/";
  }
  ~temp_folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  std::string path;
};
