// Sample arrays shared by instances: no array is freed while a render can read it, voices another
// thread adds get plans of their own, the audio thread never waits for another instance's load,
// and damaged (non-finite) samples play as silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IPlugBase.h"
#include "sample_slab.h"
#include "scramble.h"
#include "test_engine.h"

namespace df = data_format;
using namespace std::chrono_literals;

namespace {

using steady = std::chrono::steady_clock;

// Records of the given slots only, on two frets.
instrument_spec two_fret_spec(int samples, std::initializer_list<int> slots) {
  instrument_spec spec = small_spec(2, samples);
  spec.roles = instrument_spec::filled(false);
  for (int r = 0; r < df::kRecordsPerPosition; ++r)
    for (int slot : slots) spec.roles[r] = spec.roles[r] || df::kRecordRoles[r].slot == slot;
  return spec;
}

// Pickup 1 (slots 0 and 1) and pickup 5 (slots 68 and 69), long enough that the voices sound
// all test long. Slot 68 doubles as a harmonic record and stays loaded whatever the pickups,
// so the array that comes and goes is the up-stroke record 69, which up strokes read.
instrument_spec two_pickup_spec() { return two_fret_spec(300000, {0, 1, 68, 69}); }

const sample_record& rec(int string, int fret, int slot) {
  return process_bank().sample_bank[0].blocks[string][fret].records[slot];
}

bool group5_loaded() {
  for (int s = 0; s < df::kStrings; ++s)
    for (int f = 0; f < 2; ++f)
      if (rec(s, f, 69).data) return true;
  return false;
}

// An engine that plays up strokes, so its voices read the records 1 and 69.
void play_up_strokes(vandril& e) {
  e.detune = 0;
  e.picking_behaviour = 2;
}

void note_on(vandril& e, int note, int velocity = 127) {
  IMidiMsg m(0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
  e.ProcessNoteMsg(&m, false);
}

// Starts every playable note; returns how many sound.
int play_all_notes(vandril& e) {
  for (int note = df::kFirstMappedNote; note < df::kFirstMappedNote + 54; ++note) note_on(e, note);
  return e.voices_in_use;
}

void set_rate(vandril& e, double rate) {
  e.sample_rate = rate;
  e.sample_period = 1 / rate;
}

// An engine rendering blocks on its own thread (as the host's audio thread) until stopped. Each
// block runs under plug_lock, as a host's process call runs under the plug-in lock; another
// thread that changes the voices takes it too (Hold), as the plug-in's own paths do.
class render_thread {
 public:
  // before_block runs on the render thread ahead of each block.
  explicit render_thread(vandril& e, std::function<void(vandril&)> before_block = {})
      : engine(e), before(std::move(before_block)), thread([this] { Run(); }) {}
  ~render_thread() { Stop(); }

  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(plug_lock); }
  // Waits until n more blocks have been rendered.
  void WaitBlocks(long n) {
    const long target = blocks.load() + n;
    while (blocks.load() < target) std::this_thread::yield();
  }

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<bool> finite{true};
  std::atomic<int> voices{0};  // voices_in_use after the last block
  std::atomic<int> most_voices{0};  // the most voices_in_use seen after a block

 private:
  void Run() {
    IPlugBase::audio_thread_scope audio;
    double left[512], right[512];
    double* outs[2] = {left, right};
    while (!stop) {
      {
        std::lock_guard<std::mutex> g(plug_lock);
        if (before) before(engine);
        engine.RenderBlock(nullptr, outs, 512);
        voices = engine.voices_in_use;
      }
      for (double x : left)
        if (!std::isfinite(x)) finite = false;
      if (voices > most_voices) most_voices = voices.load();
      ++blocks;
      // Leaves the lock free a moment, as the gaps between a host's audio callbacks do.
      std::this_thread::yield();
    }
  }

  vandril& engine;
  std::function<void(vandril&)> before;
  std::mutex plug_lock;
  std::thread thread;
};

}  // namespace

// Instance A keeps playing notes whose second pickup is group 5 after it selected other
// pickups; instance B, which decides alone that nobody uses group 5, frees and reloads those
// arrays again and again while A renders on its own thread.
TEST(SampleLifetime, AnotherInstanceFreesAGroupThatThisOnesVoicesStillRead) {
  instrument_folder folder(two_pickup_spec());
  test_engine a(folder.path()), b(folder.path());
  play_up_strokes(a);
  // A thirty-second of a recorded sample per frame: the notes outlast the test even in a
  // sanitizer build, where one reload of B takes as long as hundreds of A's blocks.
  set_rate(a, 32 * df::kRecordingRate);
  a.LoadInstrumentIndex();
  b.LoadInstrumentIndex();
  ASSERT_TRUE(group5_loaded());

  const int notes = play_all_notes(a);
  ASSERT_GE(notes, 14);  // 7 strings x 2 frets, and the low keys extrapolated from key 40
  // "Selected Pickup": A's flags no longer hold group 5, its sounding voices still read it.
  a.pickup_a = a.pickup_b = 1;
  a.MarkPickupGroupsInUse();
  b.pickup_a = b.pickup_b = 1;
  b.MarkPickupGroupsInUse();

  render_thread audio(a);
  audio.WaitBlocks(3);
  int sounding_at_last_free = 0;
  for (int round = 0; round < 4; ++round) {
    b.pickup_b = 1;
    b.MarkPickupGroupsInUse();
    b.ReloadInstrument(true);  // nobody flags group 5: B drops it
    EXPECT_FALSE(group5_loaded()) << round;
    sounding_at_last_free = audio.voices;
    audio.WaitBlocks(2);
    b.pickup_b = 5;
    b.MarkPickupGroupsInUse();
    b.ReloadInstrument(true);  // and loads it again: A's voices read the new arrays
    EXPECT_TRUE(group5_loaded()) << round;
    audio.WaitBlocks(2);
  }
  b.pickup_b = 1;
  b.MarkPickupGroupsInUse();
  b.ReloadInstrument(true);
  sounding_at_last_free = audio.voices;
  audio.WaitBlocks(3);
  audio.Stop();

  EXPECT_TRUE(audio.finite);
  EXPECT_EQ(sounding_at_last_free, notes);
  // The voices were inside their recordings throughout, so they read group 5 at every free.
  for (int j = 0; j < notes; ++j) EXPECT_TRUE(a.voices[j].active) << j;
  // Once A is between blocks, what it held back is freed by the next collection.
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 0u);
}

// Voices that another thread adds (the demo song's notes through the queue, and its pedal, whose
// retrigger adds muted voices at once, under the plug-in lock the render holds too) are mixed
// with plans of their own: the plans left at their indices point at arrays freed since, so
// mixing with those would read freed memory.
TEST(SampleLifetime, VoicesAddedFromAnotherThreadAreMixedWithTheirOwnPlans) {
  instrument_folder folder(two_pickup_spec());
  test_engine a(folder.path()), b(folder.path());
  play_up_strokes(a);
  set_rate(a, 32 * df::kRecordingRate);
  a.LoadInstrumentIndex();
  b.LoadInstrumentIndex();

  // Plans 0..16 read group 5; then every voice falls silent, as at the end of its release, and
  // leaves. Their plans stay behind, pointing at group 5.
  ASSERT_GE(play_all_notes(a), 14);
  double left[512], right[512];
  double* outs[2] = {left, right};
  a.RenderBlock(nullptr, outs, 512);
  for (engine_voice& v : a.voices) {
    v.amplitude = 0;
    v.tail_count = 0;
  }
  for (int b = 0; b < 8 && a.voices_in_use > 0; ++b) a.RenderBlock(nullptr, outs, 512);
  ASSERT_EQ(a.voices_in_use, 0);

  // Nobody plays group 5 any more: its arrays are freed at once (no render is inside a block).
  a.pickup_a = a.pickup_b = 1;
  a.MarkPickupGroupsInUse();
  b.pickup_a = b.pickup_b = 1;
  b.MarkPickupGroupsInUse();
  b.ReloadInstrument(true);
  ASSERT_FALSE(group5_loaded());

  // The pickup mix keeps moving, so the render takes the frame-by-frame path.
  render_thread audio(a, [](vandril& e) { e.pickup_mix_target = e.pickup_mix_target > 0.5 ? 0 : 1; });
  audio.WaitBlocks(2);
  auto send = [&](IMidiMsg msg) {
    auto held = audio.Hold();
    a.HandleMidiMsg(&msg);
  };
  const int notes[] = {40, 45, 50, 55, 59, 64, 41};
  for (int note : notes) {
    send(IMidiMsg(0, 0x90, static_cast<uint8_t>(note), 127));  // queued: a new open voice in the next block
    audio.WaitBlocks(1);
    send(IMidiMsg(0, 0xB0, 64, 127));  // retrigger: a muted voice for each sounding open one
    audio.WaitBlocks(1);
    send(IMidiMsg(0, 0xB0, 64, 0));
    audio.WaitBlocks(1);
  }
  audio.WaitBlocks(3);
  audio.Stop();
  EXPECT_TRUE(audio.finite);
  // The added voices did play (a slow machine may let them end before the last block).
  EXPECT_GT(audio.most_voices.load(), 0);
}

// While another instance's load holds the bank lock, a neck-position change on the audio thread
// returns at once and leaves the rebuild pending; the old map keeps playing, and the first
// block after the lock is free finishes the rebuild.
TEST(SampleLifetime, AudioThreadRebuildDoesNotWaitForAnotherInstancesLoad) {
  instrument_folder folder(small_spec(df::kFrets, 16));
  test_engine e(folder.path());
  e.LoadInstrumentIndex();
  const position_block* old_45 = e.instance->note_slots[45 - df::kFirstMappedNote].block;
  ASSERT_NE(old_45, nullptr);
  ASSERT_EQ(old_45->string, 4);
  ASSERT_EQ(old_45->fret, 0);

  std::atomic<bool> held{false}, release{false};
  std::thread loader([&] {
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    held = true;
    const auto give_up = steady::now() + 3s;  // so a waiting engine fails the test, not hangs it
    while (!release && steady::now() < give_up) std::this_thread::sleep_for(1ms);
  });
  while (!held) std::this_thread::yield();

  double left[64], right[64];
  double* outs[2] = {left, right};
  {
    IPlugBase::audio_thread_scope audio;
    const auto t0 = steady::now();
    e.neck_fret[1] = 8;  // "Neck Play Position 5": string 5 plays frets 0 to 12
    e.ReloadInstrument(false);
    EXPECT_TRUE(e.NoteMapRebuildPending());
    EXPECT_EQ(e.instance->note_slots[45 - df::kFirstMappedNote].block, old_45);  // the old map plays on
    note_on(e, 45);
    EXPECT_EQ(e.voices_in_use, 1);
    e.RenderBlock(nullptr, outs, 64);  // still busy: the block renders, the rebuild waits
    EXPECT_TRUE(e.NoteMapRebuildPending());
    EXPECT_EQ(e.voices_in_use, 1);
    // The other takers of the bank lock on the audio thread do not wait either.
    EXPECT_TRUE(e.IsPickupGroupUsed(3));  // unknown: counted as used, which keeps arrays loaded
    EXPECT_EQ(e.LoadedInstrumentCount(), 1);
    EXPECT_LT(steady::now() - t0, 500ms);
  }
  release = true;
  loader.join();

  {
    IPlugBase::audio_thread_scope audio;
    e.RenderBlock(nullptr, outs, 64);
  }
  EXPECT_FALSE(e.NoteMapRebuildPending());
  const position_block* new_45 = e.instance->note_slots[45 - df::kFirstMappedNote].block;
  ASSERT_NE(new_45, nullptr);
  EXPECT_EQ(new_45->string, 5);
  EXPECT_EQ(new_45->fret, 5);
  EXPECT_FALSE(e.voices[0].active);  // a rebuild resets the voices, as one without waiting does

  // Off the audio thread the rebuild takes the lock and runs at once.
  e.neck_fret[1] = 0;
  e.ReloadInstrument(false);
  EXPECT_FALSE(e.NoteMapRebuildPending());
  EXPECT_EQ(e.instance->note_slots[45 - df::kFirstMappedNote].block->string, 4);
}

namespace {

// Writes the float value as sample k of the record at file offset `offset` (in floats) of
// string file `file`, scrambling it as the file holds it when k lies in a scrambled stretch.
void plant_sample(const std::string& file, int32_t offset, int32_t sample_count, int64_t k, float value) {
  const int64_t array_at = 2 * df::kBlockSize + df::kSampleAreaGap + 4 * int64_t{offset};
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.is_open());
  const int64_t byte = 4 * k;
  const bool scrambled =
      sample_count > df::kScrambleMinSamples && byte >= df::kScrambleFrom && byte < df::kScrambleFrom + df::kScrambleLength;
  if (!scrambled) {
    f.seekp(array_at + byte);
    f.write(reinterpret_cast<const char*>(&value), 4);
    return;
  }
  std::vector<unsigned char> stretch(df::kScrambleLength);
  f.seekg(array_at + df::kScrambleFrom);
  f.read(reinterpret_cast<char*>(stretch.data()), df::kScrambleLength);
  auto scramble = [&] {
    scramble_bytes(stretch.data(), stretch.size(), df::kSampleBlockKey.data(), df::kSampleBlockKey.size());
  };
  scramble();
  std::memcpy(stretch.data() + (byte - df::kScrambleFrom), &value, 4);
  scramble();
  f.seekp(array_at + df::kScrambleFrom);
  f.write(reinterpret_cast<const char*>(stretch.data()), df::kScrambleLength);
}

}  // namespace

// A damaged data file holding NaN and infinite samples, in plain and scrambled stretches of the
// records a note reads: they load as 0, the note plays finite, and the pedal retrigger's
// velocity (from the peaks of the first record) is a finite number.
TEST(SampleLifetime, NonFiniteSamplesLoadAsSilence) {
  constexpr int kSamples = 30000;  // long enough to carry the scrambled stretch
  instrument_spec spec = two_fret_spec(kSamples, {0, 1, 68, 69, 16, 17, 18, 19});
  instrument_folder folder(spec);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct planted {
    int slot;
    int64_t k;
    float value;
  };
  // Note 40 plays string 5, fret 0: first record slot 0, second pickup slot 68, damping 16 and 19.
  const planted bad[] = {{0, 40, inf}, {0, 2600, -inf}, {0, 5500, inf}, {68, 50, nan},
                         {68, 6000, -inf}, {16, 10, nan}, {19, 5200, inf}};
  {
    test_engine probe(folder.path());
    probe.LoadInstrumentIndex();
    ASSERT_TRUE(process_bank().Loaded());
    for (const planted& p : bad) {
      const sample_record& r = rec(5, 0, p.slot);
      ASSERT_GT(r.file_offset, 0) << p.slot;
      plant_sample(data_file(folder.path(), 6), r.file_offset, r.sample_count, p.k, p.value);
    }
  }  // the last engine goes: the next one reads the damaged file

  test_engine e(folder.path());
  e.detune = 0;
  set_rate(e, 48000);
  e.mute_behavior = 0;
  e.damping_force = 100;
  e.LoadInstrumentIndex();
  for (const planted& p : bad) {
    const sample_record& r = rec(5, 0, p.slot);
    ASSERT_TRUE(r.data) << p.slot;
    EXPECT_EQ(r.data[p.k], 0.0f) << p.slot << " " << p.k;
    EXPECT_EQ(r.data[p.k + 1], instrument_sample(spec, 0, 5, 0, [&] {
                for (int role = 0; role < df::kRecordsPerPosition; ++role)
                  if (df::kRecordRoles[role].slot == p.slot) return role;
                return -1;
              }(), p.k + 1))
        << "neighbour of " << p.slot << " " << p.k;
  }

  note_on(e, 40);
  ASSERT_EQ(e.voices_in_use, 1);
  double left[512], right[512];
  double* outs[2] = {left, right};
  auto render = [&](int blocks) {
    for (int b = 0; b < blocks; ++b) {
      e.RenderBlock(nullptr, outs, 512);
      for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(left[i])) << "block " << b << " frame " << i;
        ASSERT_TRUE(std::isfinite(right[i]));
      }
    }
  };
  render(7);  // 3584 frames: read positions past 7000, past every planted sample of the note
  ASSERT_TRUE(e.voices[0].active);
  EXPECT_TRUE(std::isfinite(e.voices[0].peak_all));
  EXPECT_TRUE(std::isfinite(e.voices[0].peak_recent));
  EXPECT_GT(e.voices[0].peak_all, 0);

  // The sustain pedal turns the sounding note into a muted one at a velocity from its peaks.
  IMidiMsg down(0, 0xB0, 64, 127);
  e.HandleMidiMsg(&down);
  ASSERT_EQ(e.voices_in_use, 2);
  EXPECT_EQ(e.voices[1].muted, 1);
  EXPECT_GE(e.voices[1].raw_velocity, 1);
  EXPECT_LE(e.voices[1].raw_velocity, 127);
  render(12);  // the damping records' planted samples too
}

// The reclaimer on its own: an array retired while a reader is inside a block waits for that
// block to end; readers outside a block, or gone, hold nothing back.
TEST(SampleLifetime, RetiredArraysWaitOnlyForBlocksInProgress) {
  sample_reclaimer::Collect();
  ASSERT_EQ(sample_reclaimer::Pending(), 0u);
  sample_reader inside, outside;

  inside.BeginBlock();
  sample_reclaimer::Retire(sample_array::Create(16));
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 1u);
  outside.BeginBlock();  // a block begun after the retire cannot have acquired the array
  outside.EndBlock();
  outside.BeginBlock();
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 1u);
  inside.EndBlock();
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 0u);
  outside.EndBlock();

  // Retired while every reader is between blocks: freed by the first collection.
  sample_reclaimer::Retire(sample_array::Create(16));
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 0u);

  // A record's array, published and retired the same way.
  sample_data data;
  sample_array* array = sample_array::Create(8);
  ASSERT_NE(array, nullptr);
  array->samples()[3] = 0.25f;
  data.Publish(array);
  EXPECT_EQ(data.Acquire(), array);
  EXPECT_EQ(data[3], 0.25f);
  auto reader = std::make_unique<sample_reader>();
  reader->BeginBlock();
  data.Retire();
  EXPECT_TRUE(data == nullptr);
  sample_reclaimer::Collect();
  EXPECT_EQ(sample_reclaimer::Pending(), 1u);
  reader.reset();  // an engine destroyed (never mid-block in practice) stops holding arrays back
  EXPECT_EQ(sample_reclaimer::Pending(), 0u);
}

// Arrays carved from one slab live and die alone: freeing one gives its pages back at once while
// the others keep their samples, and the mapping goes with the last of them.
TEST(SampleLifetime, ArraysOfOneSlabAreFreedOneByOne) {
  constexpr int64_t kCount = 600000;  // 2.4 MB each: the slab spans large pages
  const size_t footprint = sample_slab::Footprint(kCount);
  ASSERT_GE(footprint, 4 * size_t{kCount});
  sample_slab* slab = sample_slab::Create(3 * footprint);
  ASSERT_NE(slab, nullptr);
  slab->Populate();
  sample_array* arrays[3];
  for (int a = 0; a < 3; ++a) {
    arrays[a] = slab->Carve(kCount);
    ASSERT_NE(arrays[a], nullptr) << a;
    EXPECT_EQ(arrays[a]->count, kCount);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays[a]->samples()) % 16, 0u);
    for (int64_t k = 0; k < kCount; ++k) arrays[a]->samples()[k] = static_cast<float>(a * 10 + k % 7);
  }
  EXPECT_EQ(slab->Carve(1), nullptr);  // full
  slab->Drop();                        // the arrays keep it

  auto resident = [] {
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0, r = 0;
    statm >> pages >> r;
    return r * sysconf(_SC_PAGESIZE);
  };
  const int64_t before = resident();
  sample_array::Destroy(arrays[1]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_GE(before - resident(), 4 * kCount - (1 << 20));  // its pages went back
#else
  (void)before;
#endif
  for (int a : {0, 2})
    for (int64_t k : {int64_t{0}, kCount / 2, kCount - 1})
      EXPECT_EQ(arrays[a]->samples()[k], static_cast<float>(a * 10 + k % 7)) << a << " " << k;
  sample_array::Destroy(arrays[0]);
  sample_array::Destroy(arrays[2]);  // the last: the mapping goes (ASan and LeakSanitizer watch)
}

#if defined(SAMPLE_SLAB_POISONED)
// Under AddressSanitizer, with either compiler, a read just past a slab array or from a freed
// one is caught as it would be for a heap block.
TEST(SampleLifetimeDeathTest, ReadsPastOrAfterASlabArrayAreCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int64_t kCount = 100;
  sample_slab* slab = sample_slab::Create(2 * sample_slab::Footprint(kCount));
  ASSERT_NE(slab, nullptr);
  sample_array* kept = slab->Carve(kCount);
  sample_array* freed = slab->Carve(kCount);
  ASSERT_NE(freed, nullptr);
  const float* gone = freed->samples();
  sample_array::Destroy(freed);
  slab->Drop();
  auto read = [](const float* at) {
    volatile float f = *at;
    (void)f;
  };
  EXPECT_DEATH(read(kept->samples() + kCount), "use-after-poison");
  EXPECT_DEATH(read(gone), "use-after-poison");
  read(kept->samples() + kCount - 1);
  sample_array::Destroy(kept);
}
#endif
