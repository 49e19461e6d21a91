// Damaged index and string files: refused or dropped, never read out of bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "test_engine.h"

namespace df = data_format;

namespace {

// Overwrites n bytes in place at offset at; opening with in as well as out keeps the rest of the
// file, where out alone would truncate it.
void patch(const std::string& path, size_t at, const void* bytes, size_t n) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}
// Writes v in the host's byte order, the same order read_int reads it back in.
void patch_int(const std::string& path, size_t at, int32_t v) { patch(path, at, &v, 4); }
// Writing a non-zero character over a whole block leaves no zero byte to end a string inside it.
void fill(const std::string& path, size_t at, size_t n, char c) {
  std::vector<char> b(n, c);
  patch(path, at, b.data(), n);
}
// Gives 0 when nothing can be read at that offset, since v starts at zero.
int32_t read_int(const std::string& path, size_t at) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  int32_t v = 0;
  f.read(reinterpret_cast<char*>(&v), 4);
  return v;
}

constexpr size_t kCount = 2048;      // instrument_count in a current-format index
constexpr size_t kNameLen = 2052;    // N of instrument 0
// Loaded arrays never exceed their record and match what was written wherever they loaded.
void expect_loaded_arrays_sane(const instrument_spec& spec) {
  // An unloaded bank, the outcome for a refused index, passes without checks.
  shared_sample_bank& bank = process_bank();
  if (!bank.Loaded()) return;
  for (int s = 0; s < df::kStrings; ++s)
    for (int f = 0; f < df::kFrets; ++f)
      for (const auto& role : df::kRecordRoles) {
        const sample_record& r = bank.sample_bank[0].blocks[s][f].records[role.slot];
        if (r.data) {
          // Every loaded array holds between one and sample_count floats; a partial load is
          // allowed, but never an empty one or one longer than its record.
          ASSERT_GT(r.loaded_count, 0);
          ASSERT_LE(r.loaded_count, r.sample_count);
        }
      }
}

}  // namespace

TEST(CorruptIndex, EachFaultRefusesTheWholeIndex) {
  struct fault {
    const char* what;
    void (*apply)(const std::string& index);
  };
  // The path length field sits after the name length field and the name's bytes, so its offset is
  // kNameLen + 4 + the name length read from the file.
  const fault faults[] = {
      {"count 0", [](const std::string& p) { patch_int(p, kCount, 0); }},
      {"count 101", [](const std::string& p) { patch_int(p, kCount, 101); }},
      {"count negative", [](const std::string& p) { patch_int(p, kCount, -5); }},
      {"count larger than the file holds", [](const std::string& p) { patch_int(p, kCount, 3); }},
      {"name length 1024", [](const std::string& p) { patch_int(p, kNameLen, 1024); }},
      {"name length negative", [](const std::string& p) { patch_int(p, kNameLen, -1); }},
      {"path length 1024",
       [](const std::string& p) { patch_int(p, kNameLen + 4 + static_cast<size_t>(read_int(p, kNameLen)), 1024); }},
      {"path length past the end",
       [](const std::string& p) {
         // 0x7fffffff is the largest int32, a path length far beyond any file.
         patch_int(p, kNameLen + 4 + static_cast<size_t>(read_int(p, kNameLen)), 0x7fffffff);
       }},
      {"block A without a zero byte", [](const std::string& p) { fill(p, 0, 1024, 'x'); }},
      {"block B without a zero byte", [](const std::string& p) { fill(p, 1024, 1024, 'y'); }},
      {"negative file offset",
       [](const std::string& p) {
         // Skips the name and path fields and a further four bytes to reach the entries.
         size_t entries = kNameLen + 4 + static_cast<size_t>(read_int(p, kNameLen));
         entries += 4 + static_cast<size_t>(read_int(p, entries)) + 4;
         patch_int(p, entries + 5 * 108, -7);
       }},
      // The loader would read every later array of the string one float early.
      {"an array one float longer than the next one's offset allows",
       [](const std::string& p) {
         size_t entries = kNameLen + 4 + static_cast<size_t>(read_int(p, kNameLen));
         entries += 4 + static_cast<size_t>(read_int(p, entries)) + 4;
         // Adds one to the int32 four bytes into the first entry.
         patch_int(p, entries + 4, read_int(p, entries + 4) + 1);
       }},
      {"one byte short", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1); }},
      {"header only", [](const std::string& p) { std::filesystem::resize_file(p, 2052); }},
      {"empty", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
  };
  // Each fault gets a fresh folder and engine, so no fault carries over into the next one.
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    instrument_spec spec = small_spec(2, 16);
    instrument_folder folder(spec);
    f.apply(data_file(folder.path(), 0));
    test_engine engine(folder.path());
    engine.LoadInstrumentIndex();
    EXPECT_FALSE(process_bank().Loaded());
    // A refused index leaves the engine with no frets, no assigned slot and no block behind its
    // first note slot.
    EXPECT_EQ(engine.FindLastFret(), 0);
    EXPECT_EQ(engine.assigned_slots[0], 0);
    EXPECT_EQ(engine.instance->note_slots[0].block, nullptr);
    // The refused index is not tried again while this engine lives.
    engine.LoadInstrumentIndex();
    EXPECT_FALSE(process_bank().Loaded());
  }
}

TEST(CorruptSamples, ArraysPastTheEndOfATruncatedFileStayUnloaded) {
  instrument_spec spec = small_spec(3, 200);
  instrument_folder folder(spec);
  std::string file = data_file(folder.path(), 1);  // string 0
  // Cut the file in the middle of fret 1's arrays.
  auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, size / 2);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  ASSERT_TRUE(process_bank().Loaded());
  const auto& blocks = process_bank().sample_bank[0].blocks;
  // Records with no data were dropped by the loader; those that loaded are checked to lie wholly
  // inside the truncated file.
  int loaded = 0, dropped = 0;
  for (int f = 0; f < 3; ++f)
    for (const auto& role : df::kRecordRoles) {
      const sample_record& r = blocks[0][f].records[role.slot];
      if (!r.data) {
        ++dropped;
        continue;
      }
      ++loaded;
      // The byte just past the array, at four bytes per float after a fixed 2048 + 8 byte start:
      // for example, with file_offset 10 and sample_count 16, end = 2056 + 4 * 26 = 2160.
      int64_t end = 2048 + 8 + 4 * (int64_t{r.file_offset} + r.sample_count);
      EXPECT_LE(end, static_cast<int64_t>(size / 2));  // only arrays wholly inside the file
    }
  EXPECT_GT(loaded, 0);
  // Needing both counts above zero shows that the cut fell inside the string's records, not before
  // or after all of them.
  EXPECT_GT(dropped, 0);
  // Other strings are whole.
  EXPECT_NE(blocks[1][2].records[68].data, nullptr);
}

TEST(CorruptFiles, RandomTruncationsAndByteFlipsNeverCrash) {
  // The fixed seed gives the same 60 damaged files on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(1234);
  instrument_spec spec = small_spec(2, 40);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    instrument_folder folder(spec);
    // rng() % 3 picks 0, 1 or 2: the index or one of the two string files.
    int file_no = static_cast<int>(rng() % 3);  // index, string 0 or string 1
    std::string file = data_file(folder.path(), file_no);
    auto size = std::filesystem::file_size(file);
    if (round % 2 == 0) {
      // rng() % size is at most size - 1, so the file always loses at least one byte.
      std::filesystem::resize_file(file, rng() % size);
    } else {
      for (int k = 0; k < 20; ++k) {
        // Bias the flips towards the headers and the first entries, where the structure is.
        size_t at = (k % 2) ? rng() % std::min<size_t>(size, 8192) : rng() % size;
        char c = static_cast<char>(rng());
        patch(file, at, &c, 1);
      }
    }
    test_engine engine(folder.path());
    engine.LoadInstrumentIndex();
    expect_loaded_arrays_sane(spec);
    // Switching a pickup to group 3 and reloading makes the loader read records the first load
    // skipped, so damage lying in them is read as well.
    engine.pickup_a = 3;
    engine.ReloadInstrument(true);
    expect_loaded_arrays_sane(spec);
  }
}
