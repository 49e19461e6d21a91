// Reading the instrument data files into the process-wide bank.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "data_file.h"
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

// Bounded little-endian reader over the index file held in memory.
class index_reader {
 public:
  explicit index_reader(const std::vector<unsigned char>& bytes) : b(bytes) {}
  bool Has(size_t n) const { return pos <= b.size() && b.size() - pos >= n; }
  bool Int(int32_t& v) {
    if (!Has(4)) return false;
    std::memcpy(&v, b.data() + pos, 4);
    pos += 4;
    return true;
  }
  bool Bytes(void* out, size_t n) {
    if (!Has(n)) return false;
    std::memcpy(out, b.data() + pos, n);
    pos += n;
    return true;
  }
  size_t Remaining() const { return b.size() - pos; }
  size_t pos = 0;

 private:
  const std::vector<unsigned char>& b;
};

// A damaged file may hold NaN or infinite samples: they play as silence, so the render (its
// mix, and the peaks the pedal retrigger turns into a velocity) only ever sees finite values.
void silence_non_finite(float* samples, size_t n) {
  static_assert(sizeof(float) == sizeof(uint32_t) && std::numeric_limits<float>::is_iec559);
  constexpr uint32_t kExponent = 0x7f800000u;  // all ones: infinity or NaN
  for (size_t k = 0; k < n; ++k) {
    uint32_t bits;
    std::memcpy(&bits, &samples[k], sizeof bits);
    if ((bits & kExponent) == kExponent) samples[k] = 0.0f;
  }
}

bool read_text(index_reader& in, char (&field)[1024], std::string_view key) {
  int32_t n = 0;
  if (!in.Int(n) || n < 0 || n > df::kMaxTextLength) return false;
  if (!in.Bytes(field, static_cast<size_t>(n))) return false;
  scramble_bytes(reinterpret_cast<unsigned char*>(field), static_cast<size_t>(n), key.data(), key.size());
  field[n] = 0;
  return true;
}

// Index files bigger than the largest well-formed one are refused unread.
constexpr int64_t kMaxIndexSize =
    2 * df::kBlockSize + 4 + int64_t{df::kMaxInstruments} * (12 + 2 * df::kMaxTextLength + df::kInstrumentPositionsSize);

}  // namespace

bool vandril::LoadIndexFile() {
  std::string path;
  if (!data_file_path(*this, 0, path)) return false;
  file_ptr file(open_data_file(path.c_str(), "rb"));
  if (!file) return false;
  int64_t size = file_size(file.get());
  if (size < 2 * df::kBlockSize + 4 || size > kMaxIndexSize) return false;

  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  file.reset();

  index_reader in(bytes);
  unsigned char block_a[df::kBlockSize] = {}, block_b[df::kBlockSize] = {};
  in.Bytes(block_a, sizeof block_a);
  if (!block_has_terminator(block_a)) return false;
  if (!block_contains(block_a, df::kLegacyMark)) {
    if (!in.Bytes(block_b, sizeof block_b) || !block_has_terminator(block_b)) return false;
  }

  int32_t count = 0;
  if (!in.Int(count) || count < 1 || count > df::kMaxInstruments) return false;
  // Every entry takes at least its fixed part: refuse before allocating for a short file.
  if (in.Remaining() / (12 + df::kInstrumentPositionsSize) < static_cast<size_t>(count)) return false;

  std::unique_ptr<instrument_record[]> fresh(new (std::nothrow) instrument_record[count]());
  if (!fresh) return false;

  for (int i = 0; i < count; ++i) {
    instrument_record& inst = fresh[i];
    if (!read_text(in, inst.name, df::kInstrumentNameKey)) return false;
    if (!read_text(in, inst.path, df::kInstrumentPathKey)) return false;
    int32_t unused = 0;
    if (!in.Int(unused)) return false;
    if (!in.Has(df::kInstrumentPositionsSize)) return false;
    for (int s = 0; s < df::kStrings; ++s) {
      for (int f = 0; f < df::kFrets; ++f) {
        position_block& block = inst.blocks[s][f];
        block.Clear();
        block.string = s;
        block.fret = f;
        block.dot_x = GetNeckDotPosition(s, f, 0);
        block.dot_y = GetNeckDotPosition(s, f, 1);
        for (const auto& role : df::kRecordRoles) {
          sample_record& r = block.records[role.slot];
          in.Int(r.file_offset);
          in.Int(r.sample_count);
          in.Bytes(r.name, sizeof r.name);
          if (r.file_offset < 0 || r.sample_count < 0) return false;
          scramble_bytes(reinterpret_cast<unsigned char*>(r.name), sizeof r.name, role.name_key.data(),
                         role.name_key.size());
        }
      }
    }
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
      if (last > 0)
        for (int s = 6; s >= 0; --s) LoadStringSamples(s, 0, last, true);
    } else {
      MarkPickupGroupsInUse();
      ReloadInstrument(false);
    }
  } catch (...) {
    // A failed load leaves a silent instrument, never a failed host call.
  }
}

void vandril::LoadStringSamples(int string, int first_fret, int last_fret, bool load) {
  std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
  shared_sample_bank& bank = process_bank();
  if (!load || !bank.Loaded() || !instance) return;
  if (first_fret < 0 || last_fret < 0 || first_fret > last_fret || neck_drag_active) return;
  if (string < 0 || string >= df::kStrings || last_fret >= df::kFrets) return;

  for (int i = 0; i < bank.instrument_count && i < df::kMaxInstruments; ++i) {
    if (!instance->instrument_in_use[i]) continue;
    std::string path;
    if (!data_file_path(*this, string + 1, path)) continue;
    file_ptr file(open_data_file(path.c_str(), "rb"));
    if (!file) continue;

    unsigned char block_a[df::kBlockSize] = {}, block_b[df::kBlockSize] = {};
    if (std::fread(block_a, 1, sizeof block_a, file.get()) != sizeof block_a) continue;
    if (!block_has_terminator(block_a)) continue;
    int64_t header = df::kBlockSize;
    if (!block_contains(block_a, df::kLegacyMark)) {
      if (std::fread(block_b, 1, sizeof block_b, file.get()) != sizeof block_b) continue;
      if (!block_has_terminator(block_b)) continue;
      header = 2 * df::kBlockSize;
      if (reinterpret_cast<const char*>(block_a) != df::kHeaderText) continue;
      if (!block_contains(block_b, df::kFormatMark) || !block_contains(block_b, GetProductCode())) continue;
    }

    instrument_record& inst = bank.sample_bank[i];
    const position_block& first = inst.blocks[string][first_fret];
    int32_t origin = first.records[0].file_offset;
    for (int slot : df::kSeekSlots) {
      if (first.records[slot].file_offset > 0) {
        origin = first.records[slot].file_offset;
        break;
      }
    }
    if (fseeko(file.get(), header + df::kSampleAreaGap + 4 * static_cast<int64_t>(origin), SEEK_SET) != 0) continue;

    for (int f = first_fret; f <= last_fret; ++f) {
      for (const auto& role : df::kRecordRoles) {
        // Damping and harmonic records are read whatever the pickups: keep them always.
        bool keep = role.group == 0 || df::IsHarmonicSlot(role.slot) || IsPickupGroupUsed(role.group);
        ReadSampleRecord(inst.blocks[string][f].records[role.slot], file.get(), keep);
      }
    }
  }
  // Arrays dropped above go once no render is still inside the block it planned them in.
  sample_reclaimer::Collect();
}

void vandril::ReadSampleRecord(sample_record& record, FILE* file, bool keep) {
  if (record.file_offset == 0 || !file) return;
  const int64_t count = record.sample_count > 0 ? record.sample_count : 0;
  auto skip = [&](int64_t floats) { fseeko(file, 4 * floats, SEEK_CUR); };

  if (record.data) {
    if (!keep) record.Free();
    skip(count);
    return;
  }
  if (!keep || count == 0) {
    skip(count);
    return;
  }

  int64_t loaded = count;
  if (shorter_samples && static_cast<double>(count) > long_sample_seconds * recording_rate) loaded = count / 2;

  const int64_t start = ftello(file);
  const int64_t size = file_size(file);
  if (start < 0 || size < 0 || size - start < 4 * count) {
    skip(count);  // the array runs past the end of the file: it stays unloaded
    return;
  }

  std::unique_ptr<sample_array, decltype(&sample_array::Destroy)> array(sample_array::Create(loaded),
                                                                        &sample_array::Destroy);
  float* data = array ? array->samples() : nullptr;
  if (!data || std::fread(data, sizeof(float), static_cast<size_t>(loaded), file) != static_cast<size_t>(loaded)) {
    fseeko(file, start + 4 * count, SEEK_SET);
    return;
  }
  if (count > df::kScrambleMinSamples) {
    // A halved array may end inside the stretch; descramble only what was kept.
    int64_t stretch = std::min<int64_t>(df::kScrambleLength, std::max<int64_t>(0, 4 * loaded - df::kScrambleFrom));
    scramble_bytes(reinterpret_cast<unsigned char*>(data) + df::kScrambleFrom, static_cast<size_t>(stretch),
                   df::kSampleBlockKey.data(), df::kSampleBlockKey.size());
  }
  silence_non_finite(data, static_cast<size_t>(loaded));
  if (loaded < count) skip(count - loaded);
  record.data.Publish(array.release());
  record.loaded_count = static_cast<int32_t>(loaded);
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
