// make-bitmaps: draws the editor's PNGs.
// Usage: make-bitmaps --out resources/img [--only name[,name...]]
#include "make_bitmaps.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Returns 2 on bad arguments, 1 if any write failed, else 0.
int main(int argc, char** argv) {
  std::string out, only;
  // A flag with no value after it falls to the usage branch, like an unknown argument.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = "," + std::string(argv[++i]) + ",";
    else {
      std::fprintf(stderr, "usage: %s --out DIR [--only name,name]\n", argv[0]);
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out DIR [--only name,name]\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(out);
  int failed = 0;
  for (const auto& b : bitmaps::table()) {
    // The list is wrapped in commas so only whole names match: --only knob becomes ",knob,", which
    // does not contain ",knob_fine,".
    if (!only.empty() && only.find("," + std::string(b.name) + ",") == std::string::npos) continue;
    const std::string path = out + "/" + b.name + ".png";
    // A failed write is counted and the remaining bitmaps are still written.
    if (!bitmaps::write_png(path, b.width, b.height, bitmaps::render(b))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
