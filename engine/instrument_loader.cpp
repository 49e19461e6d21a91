// Reading the instrument data files into the process-wide bank.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data_file.h"
#include "instrument_loader.h"
#include "sample_slab.h"
#include "scramble.h"
#include "vandril.h"

namespace df = data_format;

namespace {

// A header block is usable only with a zero byte inside it; then it reads as a C text.
bool block_has_terminator(const unsigned char* block) { return std::memchr(block, 0, df::kBlockSize) != nullptr; }

bool block_contains(const unsigned char* block, const char* text) {
  return std::strstr(reinterpret_cast<const char*>(block), text) != nullptr;
}

bool data_file_path(vandril& engine, int file_number, std::string& out) {
  const char* folder = static_cast<vandrilHTTP&>(engine).GetDataPath();
  const char* base = engine.GetDataFileBaseName();
  if (!folder || !base) return false;
  char path[2048];
  int n = std::snprintf(path, sizeof path, "%s%s.%d.%s", folder, base, file_number, df::kExtension);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return false;  // too long: treat as missing
  out = path;
  return true;
}

struct file_closer {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

int64_t file_size(FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Bounded little-endian reader over the index file, a chunk at a time, so the whole file is
// never held at once (a maximal index is 72 MB). A read that comes up short (the file changed
// under it) fails the reader for good.
class index_reader {
 public:
  index_reader(FILE* f, int64_t size) : file(f), size(size) {}
  bool Has(int64_t n) const { return n >= 0 && size - pos >= n; }
  int64_t Remaining() const { return size - pos; }
  bool Int(int32_t& v) { return Bytes(&v, 4); }
  // Copies n bytes into out, or passes over them when out is null.
  bool Bytes(void* out, size_t n) {
    if (failed || !Has(static_cast<int64_t>(n))) return false;
    auto* to = static_cast<unsigned char*>(out);
    while (n > 0) {
      if (at == held && !Refill()) return false;
      const size_t k = std::min(n, held - at);
      if (to) {
        std::memcpy(to, chunk.get() + at, k);
        to += k;
      }
      at += k;
      pos += static_cast<int64_t>(k);
      n -= k;
    }
    return true;
  }
  bool Skip(size_t n) { return Bytes(nullptr, n); }
  bool Failed() const { return failed; }

 private:
  static constexpr int64_t kChunk = 1 << 20;
  bool Refill() {
    const size_t want = static_cast<size_t>(std::min(kChunk, size - pos));
    at = 0;
    held = want > 0 && chunk ? std::fread(chunk.get(), 1, want, file) : 0;
    failed = held != want || want == 0;
    return !failed;
  }
  FILE* file;
  int64_t size;
  int64_t pos = 0;
  std::unique_ptr<unsigned char[]> chunk{new (std::nothrow) unsigned char[kChunk]};
  size_t at = 0, held = 0;
  bool failed = false;
};

// A damaged file may hold NaN or infinite samples: they play as silence, so the render (its
// mix, and the peaks the pedal retrigger turns into a velocity) only ever sees finite values.
// Branch-free, so it runs at memory speed over a chunk just read.
void silence_non_finite(float* samples, size_t n) {
  static_assert(sizeof(float) == sizeof(uint32_t) && std::numeric_limits<float>::is_iec559);
  constexpr uint32_t kExponent = 0x7f800000u;  // all ones: infinity or NaN
  for (size_t k = 0; k < n; ++k) {
    uint32_t bits;
    std::memcpy(&bits, &samples[k], sizeof bits);
    bits = (bits & kExponent) == kExponent ? 0u : bits;  // 0 is +0.0f
    std::memcpy(&samples[k], &bits, sizeof bits);
  }
}

// One array a load reads: where it starts in its file and how many of its floats are kept.
struct planned_read {
  sample_record* record = nullptr;
  int64_t file_pos = 0;  // byte offset of the array in the file
  int64_t count = 0;     // floats of the array in the file
  int64_t loaded = 0;    // floats kept (count, or its first half under "Shorter Samples")
  sample_array* array = nullptr;  // filled by the read; null when it failed
};

// The arrays one load takes from one sample file, in file order.
struct file_load {
  file_ptr file;
  std::vector<planned_read> reads;
};

// What the loader does with one record whose array starts at byte pos of a file of size bytes
// (its own rule for "Shorter Samples", a short file and a kept or dropped array). Frees a loaded
// array that is not kept. True when the array is to be read; pos moves past the array when the
// record has one.
bool plan_record(vandril& engine, sample_record& record, bool keep, int64_t& pos, int64_t size, planned_read& out) {
  if (!instrument_files::HasArray(record.file_offset)) return false;  // no array: the file position stays
  const int64_t count = instrument_files::ArrayFloats(record.sample_count);
  const int64_t start = pos;
  pos += 4 * count;
  if (record.data) {
    // An array already loaded is never read again, so a changed "Shorter Samples" reaches only
    // arrays loaded later.
    if (!keep) record.Free();
    return false;
  }
  if (!keep || count == 0) return false;
  if (start < 0 || size < 0 || size - start < 4 * count) return false;  // runs past the end: stays unloaded
  int64_t loaded = count;
  if (engine.shorter_samples && static_cast<double>(count) > engine.long_sample_seconds * engine.recording_rate)
    loaded = count / 2;
  out = planned_read{&record, start, count, loaded, nullptr};
  return true;
}

// Reads one planned array into data in chunks, descrambling and silencing each while it is
// still in the cache. False on a short read.
bool fill_array(int fd, const planned_read& r, float* data) {
  constexpr int64_t kChunkFloats = 64 * 1024;  // 256 KiB
  // The scrambled stretch lies inside the first chunk.
  static_assert(df::kScrambleFrom + df::kScrambleLength <= 4 * kChunkFloats);
  for (int64_t done = 0; done < r.loaded;) {
    const int64_t n = std::min(kChunkFloats, r.loaded - done);
    auto* bytes = reinterpret_cast<unsigned char*>(data + done);
    for (int64_t got = 0; got < 4 * n;) {
      const ssize_t k = pread(fd, bytes + got, static_cast<size_t>(4 * n - got), r.file_pos + 4 * done + got);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      got += k;
    }
    if (done == 0 && r.count > df::kScrambleMinSamples) {
      // A halved array may end inside the stretch; descramble only what was kept.
      const int64_t stretch = std::min<int64_t>(df::kScrambleLength, std::max<int64_t>(0, 4 * r.loaded - df::kScrambleFrom));
      scramble_bytes(bytes + df::kScrambleFrom, static_cast<size_t>(stretch), df::kSampleBlockKey.data(),
                     df::kSampleBlockKey.size());
    }
    silence_non_finite(data + done, static_cast<size_t>(n));
    done += n;
  }
  return true;
}

// Reads every planned array of one file: into one slab where the system gives one, else into
// arrays of their own. An array that fails to read is dropped and its record stays unloaded.
void read_file_load(file_load& load) {
  if (load.reads.empty() || !load.file) return;
  const int fd = fileno(load.file.get());
  size_t bytes = 0;
  for (const planned_read& r : load.reads) bytes += sample_slab::Footprint(r.loaded);
  sample_slab* slab = sample_slab::Create(bytes);
  if (slab) slab->Populate();
  for (planned_read& r : load.reads) {
    sample_array* array = slab ? slab->Carve(r.loaded) : sample_array::Create(r.loaded);
    if (!array) continue;
    if (fill_array(fd, r, array->samples()))
      r.array = array;
    else
      sample_array::Destroy(array);
  }
  if (slab) slab->Drop();
}

// Reads the loads side by side, one file per thread, the caller taking its share. Without
// threads (the system refuses one) the caller reads them all.
void read_file_loads(std::vector<file_load>& loads) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < loads.size();) read_file_load(loads[i]);
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min(loads.size(), cores) - (loads.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (...) {
  }
  work();
  for (std::thread& t : threads) t.join();
}

// One text of an index entry; without a field it is only checked and passed over.
bool read_text(index_reader& in, char* field, std::string_view key) {
  int32_t n = 0;
  if (!in.Int(n) || n < 0 || n > df::kMaxTextLength) return false;
  if (!field) return in.Skip(static_cast<size_t>(n));
  if (!in.Bytes(field, static_cast<size_t>(n))) return false;
  scramble_bytes(reinterpret_cast<unsigned char*>(field), static_cast<size_t>(n), key.data(), key.size());
  field[n] = 0;
  return true;
}

}  // namespace

namespace instrument_files {

bool ReadIndexFile(const char* path, std::unique_ptr<instrument_record[]>* out, int32_t* count_out,
                   string_ends* ends) {
  if (!path) return false;
  file_ptr file(open_data_file(path, "rb"));
  if (!file) return false;
  int64_t size = file_size(file.get());
  if (size < 2 * df::kBlockSize + 4 || size > kMaxIndexSize) return false;

  index_reader in(file.get(), size);
  unsigned char block_a[df::kBlockSize] = {}, block_b[df::kBlockSize] = {};
  in.Bytes(block_a, sizeof block_a);
  if (!block_has_terminator(block_a)) return false;
  if (!block_contains(block_a, df::kLegacyMark)) {
    if (!in.Bytes(block_b, sizeof block_b) || !block_has_terminator(block_b)) return false;
  }

  int32_t count = 0;
  if (!in.Int(count) || count < 1 || count > df::kMaxInstruments) return false;
  // Every entry takes at least its fixed part: refuse before allocating for a short file.
  if (in.Remaining() / (12 + df::kInstrumentPositionsSize) < count) return false;

  std::unique_ptr<instrument_record[]> fresh;
  if (out) {
    fresh.reset(new (std::nothrow) instrument_record[count]());
    if (!fresh) return false;
  }
  static_assert(df::kRecordEntrySize == 8 + sizeof(sample_record::name));
  string_ends found{};

  for (int i = 0; i < count; ++i) {
    // Kept or not, every entry is checked alike.
    instrument_record* inst = fresh ? &fresh[i] : nullptr;
    if (!read_text(in, inst ? inst->name : nullptr, df::kInstrumentNameKey)) return false;
    if (!read_text(in, inst ? inst->path : nullptr, df::kInstrumentPathKey)) return false;
    int32_t unused = 0;
    if (!in.Int(unused)) return false;
    if (!in.Has(df::kInstrumentPositionsSize)) return false;
    for (int s = 0; s < df::kStrings; ++s) {
      int64_t pos = 0;  // where the next array lies as the loader reads this string (floats)
      for (int f = 0; f < df::kFrets; ++f) {
        position_block* block = inst ? &inst->blocks[s][f] : nullptr;
        if (block) {
          block->Clear();
          block->string = s;
          block->fret = f;
        }
        int32_t offsets[df::kRecordSlots] = {}, counts[df::kRecordSlots] = {};
        for (const auto& role : df::kRecordRoles) {
          int32_t& offset = offsets[role.slot];
          int32_t& samples = counts[role.slot];
          in.Int(offset);
          in.Int(samples);
          if (offset < 0 || samples < 0) return false;
          if (!block) {
            in.Skip(sizeof(sample_record::name));
            continue;
          }
          sample_record& r = block->records[role.slot];
          r.file_offset = offset;
          r.sample_count = samples;
          in.Bytes(r.name, sizeof r.name);
          scramble_bytes(reinterpret_cast<unsigned char*>(r.name), sizeof r.name, role.name_key.data(),
                         role.name_key.size());
        }
        // Each array where the loader will read it, or the loader would play other data.
        if (f == 0) pos = instrument_files::ReadOrigin([&offsets](int slot) { return offsets[slot]; });
        for (const auto& role : df::kRecordRoles) {
          const int32_t offset = offsets[role.slot], samples = counts[role.slot];
          if (!instrument_files::ArrayInPlace(offset, samples, pos)) return false;
          if (!instrument_files::HasArray(offset)) continue;
          pos += instrument_files::ArrayFloats(samples);
          if (samples > 0) found[s] = std::max(found[s], pos);
        }
      }
    }
  }

  if (in.Failed()) return false;
  if (out) *out = std::move(fresh);
  if (count_out) *count_out = count;
  if (ends) *ends = found;
  return true;
}

int64_t SampleFileHeader(FILE* f, const char* product_code) {
  if (!f) return -1;
  unsigned char block_a[df::kBlockSize] = {}, block_b[df::kBlockSize] = {};
  if (std::fread(block_a, 1, sizeof block_a, f) != sizeof block_a) return -1;
  if (!block_has_terminator(block_a)) return -1;
  if (block_contains(block_a, df::kLegacyMark)) return df::kBlockSize;
  if (std::fread(block_b, 1, sizeof block_b, f) != sizeof block_b) return -1;
  if (!block_has_terminator(block_b)) return -1;
  if (reinterpret_cast<const char*>(block_a) != df::kHeaderText) return -1;
  if (!product_code || !block_contains(block_b, df::kFormatMark) || !block_contains(block_b, product_code)) return -1;
  return 2 * df::kBlockSize;
}

}  // namespace instrument_files

bool vandril::LoadIndexFile() {
  std::string path;
  if (!data_file_path(*this, 0, path)) return false;
  std::unique_ptr<instrument_record[]> fresh;
  int32_t count = 0;
  if (!instrument_files::ReadIndexFile(path.c_str(), &fresh, &count)) return false;
  for (int i = 0; i < count; ++i)
    for (int s = 0; s < df::kStrings; ++s)
      for (int f = 0; f < df::kFrets; ++f) {
        position_block& block = fresh[i].blocks[s][f];
        block.dot_x = GetNeckDotPosition(s, f, 0);
        block.dot_y = GetNeckDotPosition(s, f, 1);
      }

  shared_sample_bank& bank = process_bank();
  bank.sample_bank = std::move(fresh);
  bank.instrument_count = count;
  return true;
}

void vandril::LoadInstrumentIndex() {
  try {
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    shared_sample_bank& bank = process_bank();
    if (bank.bank_load_pending) {
      bank.bank_load_pending = false;
      if (LoadIndexFile()) {
        MarkPickupGroupsInUse();
        ReloadInstrument(false);
      }
      MarkPickupGroupsInUse();
      int last = FindLastFret();
      if (last > 0) LoadAllStringSamples(0, last);
    } else {
      MarkPickupGroupsInUse();
      ReloadInstrument(false);
    }
  } catch (...) {
    // A failed load leaves a silent instrument, never a failed host call.
  }
}

namespace {

// Opens the sample file of one string for one instrument, checks its header and plans the
// arrays of the frets first..last (frees included). False when the file is missing or refused.
bool plan_file_load(vandril& engine, instrument_record& inst, int string, int first_fret, int last_fret,
                    file_load& out) {
  std::string path;
  if (!data_file_path(engine, string + 1, path)) return false;
  file_ptr file(open_data_file(path.c_str(), "rb"));
  if (!file) return false;

  const int64_t header = instrument_files::SampleFileHeader(file.get(), engine.GetProductCode());
  if (header < 0) return false;

  // One seek to the first array of the first fret; the arrays then follow back to back.
  const position_block& first = inst.blocks[string][first_fret];
  const int32_t origin = instrument_files::ReadOrigin([&first](int slot) { return first.records[slot].file_offset; });
  int64_t pos = instrument_files::ArrayStart(header, origin);
  const int64_t size = file_size(file.get());
  for (int f = first_fret; f <= last_fret; ++f) {
    for (const auto& role : df::kRecordRoles) {
      // Damping and harmonic records are read whatever the pickups: keep them always.
      const bool keep = role.group == 0 || df::IsHarmonicSlot(role.slot) || engine.IsPickupGroupUsed(role.group);
      planned_read r;
      if (plan_record(engine, inst.blocks[string][f].records[role.slot], keep, pos, size, r)) out.reads.push_back(r);
    }
  }
  out.file = std::move(file);
  return true;
}

// Makes what a load read visible to renders.
void publish_file_load(file_load& load) {
  for (planned_read& r : load.reads) {
    if (!r.array) continue;
    r.record->data.Publish(r.array);
    r.record->loaded_count = static_cast<int32_t>(r.loaded);
    r.array = nullptr;
  }
}

}  // namespace

void vandril::LoadStringSamples(int string, int first_fret, int last_fret, bool load) {
  if (!load) return;
  const int strings[] = {string};
  LoadStrings(strings, first_fret, last_fret);
}

void vandril::LoadAllStringSamples(int first_fret, int last_fret) {
  const int strings[] = {6, 5, 4, 3, 2, 1, 0};
  LoadStrings(strings, first_fret, last_fret);
}

void vandril::LoadStrings(std::span<const int> strings, int first_fret, int last_fret) {
  std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
  shared_sample_bank& bank = process_bank();
  if (!bank.Loaded() || !instance) return;
  if (first_fret < 0 || last_fret < 0 || first_fret > last_fret || neck_drag_active) return;
  if (last_fret >= df::kFrets) return;

  // Every keep-or-free decision first, string by string and record by record in file order,
  // as one sample file after the other would make them; then the reads, side by side; then
  // the arrays are published in the same order.
  std::vector<file_load> loads;
  for (int string : strings) {
    if (string < 0 || string >= df::kStrings) continue;
    for (int i = 0; i < bank.instrument_count && i < df::kMaxInstruments; ++i) {
      if (!instance->instrument_in_use[i]) continue;
      file_load load;
      if (plan_file_load(*this, bank.sample_bank[i], string, first_fret, last_fret, load))
        loads.push_back(std::move(load));
    }
  }
  // Arrays dropped above go before new ones are read, unless a render is still inside the
  // block it planned them in; those go at the end.
  sample_reclaimer::Collect();
  read_file_loads(loads);
  for (file_load& load : loads) publish_file_load(load);
  sample_reclaimer::Collect();
}

void vandril::ReadSampleRecord(sample_record& record, FILE* file, bool keep) {
  if (record.file_offset == 0 || !file) return;
  int64_t pos = ftello(file);
  planned_read r;
  const bool read = plan_record(*this, record, keep, pos, file_size(file), r);
  if (read) {
    std::unique_ptr<sample_array, decltype(&sample_array::Destroy)> array(sample_array::Create(r.loaded),
                                                                          &sample_array::Destroy);
    if (array && fill_array(fileno(file), r, array->samples())) {
      record.data.Publish(array.release());
      record.loaded_count = static_cast<int32_t>(r.loaded);
    }
  }
  // After the record's array, whatever happened to it.
  fseeko(file, pos, SEEK_SET);
}

int vandril::FindLastFret() {
  // The rebuild calls this with the lock held; an audio-thread caller without it gets "no frets"
  // rather than waiting for another instance's load.
  bank_lock g(bank_lock::try_on_audio_thread);
  if (!g.owns()) return 0;
  instrument_record* inst = process_bank().Instrument(selected_instrument);
  if (!inst) return 0;
  for (int f = 0; f < df::kFrets; ++f) {
    bool empty = true;
    for (int s = 0; s < df::kStrings && empty; ++s)
      for (int slot : df::kMiddleFirstSlots)
        if (inst->blocks[s][f].records[slot].file_offset != 0) empty = false;
    if (empty) return f - 1;
  }
  return df::kFrets - 1;
}
