#pragma once
// The test engine, and temporary data folders with small instruments.
#include <filesystem>
#include <string>

#include "instrument_writer.h"
#include "test_engine_class.h"

// A fresh folder under the system temp dir, removed with the object. The path ends with '/'.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  const std::string& path() const { return dir; }
  std::string file(const std::string& name) const { return dir + name; }

 private:
  std::string dir;
};

// Writes the instrument into a fresh folder.
struct instrument_folder : temp_folder {
  explicit instrument_folder(const instrument_spec& spec);
};

// Small test instruments: a few frets, short records, ramp content.
instrument_spec small_spec(int frets = 3, int samples = 64);

// Path of data file n ("Instrument.n.ZorbilTanqData") in folder.
std::string data_file(const std::string& folder, int n);

// Counts the files opened in a folder from now on (inotify), to prove what was read.
class open_watch {
 public:
  explicit open_watch(const std::string& folder);
  ~open_watch();
  int Opens();  // opens seen so far

 private:
  int fd = -1;
  int count = 0;
};
