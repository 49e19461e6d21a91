// The process-wide bank and instance table shared by all engines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "test_engine.h"

namespace df = data_format;

namespace {

const sample_record& rec(int instrument, int string, int fret, int slot) {
  return process_bank().sample_bank[instrument].blocks[string][fret].records[slot];
}

// Harmonic records stay loaded whatever the pickups, so they are left out here.
bool group_loaded(int group, int instrument = 0) {
  for (const auto& role : df::kRecordRoles)
    if (role.group == group && !df::IsHarmonicSlot(role.slot) && rec(instrument, 3, 1, role.slot).data) return true;
  return false;
}

}  // namespace

TEST(Bank, SecondEngineOpensNoDataFileAndSharesTheArrays) {
  instrument_folder folder(small_spec(3, 32));
  auto first = std::make_unique<test_engine>(folder.path());
  first->LoadInstrumentIndex();
  ASSERT_TRUE(process_bank().Loaded());
  const float* array = rec(0, 2, 1, 0).data.get();
  ASSERT_NE(array, nullptr);

  open_watch watch(folder.path());
  auto second = std::make_unique<test_engine>(folder.path());
  second->LoadInstrumentIndex();
  EXPECT_EQ(watch.Opens(), 0);
  EXPECT_EQ(second->assigned_slots[0], first->assigned_slots[0]);
  EXPECT_EQ(second->instance->note_slots[10].block, first->instance->note_slots[10].block);
  EXPECT_EQ(rec(0, 2, 1, 0).data.get(), array);

  first.reset();  // one engine left: the bank stays
  ASSERT_TRUE(process_bank().Loaded());
  EXPECT_EQ(rec(0, 2, 1, 0).data.get(), array);
  second.reset();
  EXPECT_FALSE(process_bank().Loaded());
  EXPECT_TRUE(process_bank().bank_load_pending);

  // The next engine reads the index again.
  test_engine third(folder.path());
  third.LoadInstrumentIndex();
  EXPECT_GT(watch.Opens(), 0);
  EXPECT_TRUE(process_bank().Loaded());
}

TEST(Bank, InstanceTableHoldsOneRecordPerLiveEngine) {
  auto count = [] {
    int n = 0;
    process_instances().ForEach([&](const instance_record&) { ++n; });
    return n;
  };
  EXPECT_EQ(count(), 0);
  {
    test_engine a, b;
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(a.instance->instrument_in_use[0]);
    EXPECT_NE(a.instance, b.instance);
  }
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(process_instances().Empty());
}

TEST(Bank, EnginesBeyondTheTableKeepTheBankAlive) {
  instrument_folder folder(small_spec(2, 16));
  std::vector<std::unique_ptr<test_engine>> engines;
  for (int i = 0; i < kInstanceTableSize + 1; ++i) engines.push_back(std::make_unique<test_engine>(folder.path()));
  engines.back()->LoadInstrumentIndex();
  ASSERT_TRUE(process_bank().Loaded());
  EXPECT_EQ(process_instances().overflow.size(), 1u);
  // Every registered engine goes; the one outside the table still plays.
  for (int i = 0; i < kInstanceTableSize; ++i) engines[static_cast<size_t>(i)].reset();
  EXPECT_TRUE(process_bank().Loaded());
  EXPECT_NE(rec(0, 0, 0, 0).data, nullptr);
  engines.clear();
  EXPECT_FALSE(process_bank().Loaded());
}

TEST(Bank, SwitchingInstrumentLoadsTheNewOneAndKeepsTheOld) {
  instrument_spec spec = small_spec(2, 16);
  spec.instruments = 2;
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();
  ASSERT_NE(rec(0, 0, 0, 0).data, nullptr);
  ASSERT_EQ(rec(1, 0, 0, 0).data, nullptr);
  engine.SelectInstrument(1);
  EXPECT_FALSE(engine.instance->instrument_in_use[0]);
  EXPECT_TRUE(engine.instance->instrument_in_use[1]);
  EXPECT_NE(rec(1, 0, 0, 0).data, nullptr);
  EXPECT_NE(rec(0, 0, 0, 0).data, nullptr);
  EXPECT_EQ(rec(1, 0, 1, 0).data[3], instrument_sample(spec, 1, 0, 1, 0, 3));
  EXPECT_EQ(engine.instance->note_slots[0].block, &process_bank().sample_bank[1].blocks[6][0]);
}

TEST(Bank, OnlySelectedPickupGroupsAndMutesAreLoaded) {
  instrument_folder folder(small_spec(3, 16));
  test_engine engine(folder.path());
  engine.LoadInstrumentIndex();  // pickups 1 and 5
  EXPECT_TRUE(group_loaded(1));
  EXPECT_TRUE(group_loaded(5));
  EXPECT_TRUE(group_loaded(0));
  EXPECT_FALSE(group_loaded(2));
  EXPECT_FALSE(group_loaded(3));
  EXPECT_FALSE(group_loaded(4));

  // A second engine on group 2 and 1; then the first leaves 1 and 5 for 3.
  test_engine other(folder.path());
  other.LoadInstrumentIndex();
  other.pickup_a = other.pickup_b = 2;
  other.ReloadInstrument(true);
  EXPECT_TRUE(group_loaded(2));

  engine.pickup_a = engine.pickup_b = 3;
  engine.ReloadInstrument(true);
  EXPECT_TRUE(group_loaded(3));
  EXPECT_TRUE(group_loaded(2));   // the other engine still uses it
  EXPECT_FALSE(group_loaded(1));  // nobody does any more
  EXPECT_FALSE(group_loaded(5));
  EXPECT_TRUE(group_loaded(0));
  // The mod wheel's harmonic records play with any pickup selection.
  for (int slot : {68, 71, 74, 82}) EXPECT_NE(rec(0, 3, 1, slot).data, nullptr) << slot;
  EXPECT_FALSE(engine.IsPickupGroupUsed(1));
  EXPECT_TRUE(engine.IsPickupGroupUsed(2));
  EXPECT_FALSE(engine.IsPickupGroupUsed(0));
  EXPECT_FALSE(engine.IsPickupGroupUsed(6));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Bank, LoadedArraysAreHeldOnce) {
  instrument_spec spec = small_spec(4, 20000);
  instrument_folder folder(spec);
  test_engine engine(folder.path());
  // Resident memory: the arrays live in the heap or in mappings of their own.
  auto in_use = [] {
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
  };
  int64_t before = in_use();
  engine.LoadInstrumentIndex();
  int64_t after = in_use();
  int64_t arrays = 0;
  for (int s = 0; s < df::kStrings; ++s)
    for (int f = 0; f < df::kFrets; ++f)
      for (const auto& role : df::kRecordRoles) arrays += 4 * int64_t{rec(0, s, f, role.slot).loaded_count};
  ASSERT_GT(arrays, 0);
  int64_t bank_records = static_cast<int64_t>(sizeof(instrument_record));
  // Arrays, the records and small change: no second copy of any array.
  EXPECT_LT(after - before, arrays + bank_records + 2 * 1024 * 1024);
  EXPECT_GE(after - before, arrays);
}
#endif
