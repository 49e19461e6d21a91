// Writer and reader round trips of the instrument data files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "scramble.h"
#include "test_engine.h"

namespace df = data_format;

namespace {

// Checks every array the engine holds against what the writer wrote.
void expect_bank_equals(const instrument_spec& spec, int instruments_in_use = 1) {
  // The bank is process-wide, so this checks whatever the latest LoadInstrumentIndex left in it;
  // each caller runs this straight after loading.
  shared_sample_bank& bank = process_bank();
  ASSERT_TRUE(bank.Loaded());
  // The count must match the writer's spec even when fewer instruments are walked below, since the
  // index lists every instrument.
  ASSERT_EQ(bank.instrument_count, spec.instruments);
  // Only the first instruments_in_use instruments are walked; callers check the others themselves,
  // as the first test does for instrument 1.
  for (int i = 0; i < instruments_in_use; ++i)
    for (int s = 0; s < df::kStrings; ++s)
      for (int f = 0; f < df::kFrets; ++f)
        for (int role = 0; role < df::kRecordsPerPosition; ++role) {
          // Records are reached through the role's slot, not the role's place in the file, so a
          // slot mix-up shows here even when file order is right.
          const sample_record& r = bank.sample_bank[i].blocks[s][f].records[df::kRecordRoles[role].slot];
          // A record exists when its fret lies within spec.frets and its role is enabled. For
          // example, with small_spec(4, 300) and roles[5] off, fret 3 has every role but 5 and
          // fret 4 has none. A non-zero file_offset is how the index marks presence.
          bool present = f < spec.frets && spec.roles[role];
          ASSERT_EQ(r.file_offset != 0, present) << s << " " << f << " " << role;
          if (!present) {
            EXPECT_EQ(r.data, nullptr);
            continue;
          }
          // Only the selected pickups (1 and 5) and the damping records are loaded.
          int group = df::kRecordRoles[role].group;
          // A present record of another group still has its offset checked above; presence in the
          // index and loading of the array are separate.
          if (group != 0 && group != 1 && group != 5) {
            EXPECT_EQ(r.data, nullptr);
            continue;
          }
          ASSERT_NE(r.data, nullptr) << s << " " << f << " " << role;
          // The count comes from the index for this role; loaded_count equals it because these
          // tests leave shorter_samples off.
          ASSERT_EQ(r.sample_count, spec.SamplesOf(role));
          ASSERT_EQ(r.loaded_count, r.sample_count);
          // Every sample is compared, so a reader that lands a few bytes off, or descrambles the
          // wrong stretch, fails at the first wrong index with that index printed.
          for (int k = 0; k < r.loaded_count; ++k)
            ASSERT_EQ(r.data[k], instrument_sample(spec, i, s, f, role, k)) << s << " " << f << " " << role << " " << k;
        }
}

// Reads the whole file as raw bytes. A file that fails to open gives an empty vector, which the
// size assertions in the callers then catch.
std::vector<unsigned char> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(DataFiles, RoundTripLoadsEveryArrayOfTheSelectedInstrument) {
  instrument_spec spec = small_spec(4, 300);
  spec.instruments = 2;
  // With this role off everywhere, expect_bank_equals expects a zero offset and null data for it
  // at every position.
  spec.roles[5] = false;  // a role that is absent everywhere
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  expect_bank_equals(spec, 1);
  // Instrument 1 is not in use: nothing of it is loaded.
  EXPECT_EQ(process_bank().sample_bank[1].blocks[0][0].records[0].data, nullptr);
  // Names, paths and record names come back descrambled; positions carry their place.
  const position_block& b = process_bank().sample_bank[0].blocks[3][2];
  // Each position block carries its own string and fret, not its index alone.
  EXPECT_EQ(b.string, 3);
  EXPECT_EQ(b.fret, 2);
  // Dots step by 40 per fret and 20 per string: for string 3, fret 2 that is 100 + 80 = 180 and
  // 200 + 60 = 260.
  EXPECT_EQ(b.dot_x, 100 + 2 * 40);
  EXPECT_EQ(b.dot_y, 200 + 3 * 20);
  EXPECT_GT(std::strlen(process_bank().sample_bank[0].name), 0u);
  EXPECT_EQ(std::string(b.records[20].name).find("slot 20") != std::string::npos, true) << b.records[20].name;
}

TEST(DataFiles, LongArraysAreDescrambledFromByte20000Only) {
  // At four bytes a sample the arrays are 40000 and 40004 bytes long. Only the longer one holds a
  // scrambled stretch in the file, and both must load as the writer's values.
  for (int samples : {10000, 10001}) {
    instrument_spec spec = small_spec(2, samples);
    spec.roles = instrument_spec::filled(false);
    spec.roles[0] = true;
    instrument_folder folder(spec);
    test_engine engine(folder.path());
    engine.LoadInstrumentIndex();
    expect_bank_equals(spec);

    // The file itself holds the stretch scrambled only for the longer array.
    const sample_record& r = process_bank().sample_bank[0].blocks[0][0].records[0];
    auto bytes = read_all(data_file(folder.path(), 1));
    // The sample area starts 2048 + 8 bytes into the current-format file, and file_offset counts
    // four-byte samples.
    size_t at = 2048 + 8 + 4 * static_cast<size_t>(r.file_offset);
    // Guards both memcmp reads below against a short file.
    ASSERT_GE(bytes.size(), at + 4 * static_cast<size_t>(samples));
    bool differs = std::memcmp(bytes.data() + at + 20000, reinterpret_cast<const unsigned char*>(r.data.get()) + 20000,
                               5000) != 0;
    // Bytes 20000 to 25000 of the array match the file for the 10000-sample array and differ for
    // the 10001-sample one.
    EXPECT_EQ(differs, samples == 10001);
    // The first 20000 bytes are stored plainly in both cases.
    EXPECT_EQ(std::memcmp(bytes.data() + at, r.data.get(), 20000), 0);
  }
}

TEST(DataFiles, LegacyHeaderPutsTheSampleAreaAtByte1032) {
  instrument_spec spec = small_spec(2, 50);
  spec.legacy_header = true;
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  expect_bank_equals(spec);
  // The file number is the string plus one, so string 6 is read from file 7.
  const sample_record& r = process_bank().sample_bank[0].blocks[6][1].records[68];
  auto bytes = read_all(data_file(folder.path(), 7));
  ASSERT_NE(r.data, nullptr);
  EXPECT_EQ(std::memcmp(bytes.data() + 1032 + 4 * static_cast<size_t>(r.file_offset), r.data.get(), 50 * 4), 0);
}

TEST(DataFiles, CurrentHeaderThatDiffersContributesNothing) {
  struct damage {
    const char* what;
    size_t at;  // byte of the string file to change
    char to;
  };
  // Each case changes one byte of the data file for string 2.
  const damage cases[] = {
      {"one character of the header text", 10, 'x'},
      {"the format mark", 1024 + 2, '9'},  // "v.10" becomes "v.90"
      {"the product code", 1024 + 5, 'Z'},
  };
  // Each case builds a fresh folder, so one damaged byte never carries into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    instrument_spec spec = small_spec(2, 40);
    instrument_folder folder(spec);
    {
      std::fstream f(data_file(folder.path(), 3), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(c.at));
      f.put(c.to);
    }
    test_engine engine(folder.path());
    engine.LoadInstrumentIndex();
    // The damaged file alone contributes nothing. The load still succeeds and string 1 beside it
    // still has data.
    ASSERT_TRUE(process_bank().Loaded());
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(process_bank().sample_bank[0].blocks[2][f].records[0].data, nullptr);  // string 2 is file 3
      EXPECT_NE(process_bank().sample_bank[0].blocks[1][f].records[0].data, nullptr);
    }
  }
}

TEST(DataFiles, ShorterSamplesHalvesOnlyArraysOverFortySecondsAndKeepsTheFilePosition) {
  // Role 0 is long; role 1 (the next array in the file) proves where the reader went on.
  instrument_spec spec = small_spec(2, 100);
  spec.roles = instrument_spec::filled(false);
  spec.roles[0] = spec.roles[1] = true;
  // 3840000 is the largest count kept whole. One sample more halves the array to 1920000 when
  // shorter_samples is on.
  for (int long_count : {3840000, 3840001}) {
    spec.role_samples[0] = long_count;
    instrument_folder folder(spec);
    test_engine engine(folder.path());
    engine.shorter_samples = true;
    engine.LoadInstrumentIndex();
    const sample_record& r = process_bank().sample_bank[0].blocks[0][0].records[0];
    const sample_record& next = process_bank().sample_bank[0].blocks[0][0].records[1];
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(r.loaded_count, long_count == 3840000 ? 3840000 : 1920000);
    // The last kept sample equals the generator's value at that same index, so halving keeps the
    // leading part of the array unchanged.
    EXPECT_EQ(r.data[r.loaded_count - 1], instrument_sample(spec, 0, 0, 0, 0, r.loaded_count - 1));
    ASSERT_NE(next.data, nullptr);
    // Role 1 follows role 0 in the file, so intact data here shows the reader skipped the unread
    // half of role 0.
    for (int k = 0; k < 100; ++k) ASSERT_EQ(next.data[k], instrument_sample(spec, 0, 0, 0, 1, k));
  }
}

TEST(DataFiles, ShorterSamplesDoesNotShortenArraysAlreadyLoaded) {
  instrument_spec spec = small_spec(2, 100);
  spec.roles = instrument_spec::filled(false);
  spec.roles[0] = true;
  spec.role_samples[0] = 3840001;
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  // The flag is set only after the first load. A reload does not read the array again, so it keeps
  // all 3840001 samples.
  engine.shorter_samples = true;
  engine.ReloadInstrument(true);
  EXPECT_EQ(process_bank().sample_bank[0].blocks[0][0].records[0].loaded_count, 3840001);
}

TEST(DataFiles, RecordWithoutOffsetNeitherLoadsNorMovesTheFile) {
  instrument_spec spec = small_spec(1, 30);
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  sample_record ghost;
  // A zero offset means no record. The large sample_count shows that reading is skipped by the
  // offset alone, not by the count.
  ghost.file_offset = 0;
  ghost.sample_count = 1000;
  FILE* f = std::fopen(data_file(folder.path(), 1).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 2100, SEEK_SET);
  engine.ReadSampleRecord(ghost, f, true);
  // The file position is unchanged, so the next record's read is unaffected.
  EXPECT_EQ(std::ftell(f), 2100);
  EXPECT_EQ(ghost.data, nullptr);
  std::fclose(f);
}

TEST(DataFiles, FindLastFret) {
  struct row {
    int frets;
    int expected;
  };
  // The last fret is the fret count minus one, and -1 when there are no frets.
  for (row r : {row{0, -1}, row{1, 0}, row{7, 6}, row{25, 24}}) {
    instrument_spec spec = small_spec(r.frets, 8);
    instrument_folder folder(spec);
    test_engine engine(folder.path());
    engine.LoadInstrumentIndex();
    EXPECT_EQ(engine.FindLastFret(), r.expected) << r.frets;
  }
  // With no bank at all the result is 0, not -1.
  test_engine no_bank("/nonexistent/");
  no_bank.LoadInstrumentIndex();
  EXPECT_EQ(no_bank.FindLastFret(), 0);
}
