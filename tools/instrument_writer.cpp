#include "instrument_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "scramble.h"

namespace df = data_format;

// The files hold little-endian ints and floats; we copy host bytes straight out.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kHarmonics = 8;
constexpr double kAttackSeconds = 0.002;
constexpr double kPeak = 0.5;
constexpr int kNameBytes = 100;

// Per-role tone colour: the overtone weights and how fast the tone dies. It depends on the
// role only, so the loudness normalisation is worked out once per role.
struct role_tone {
  double weight[kHarmonics] = {};
  double scale = 0;            // brings the steady waveform's peak to kPeak
  double multiple = 1;         // 2 or 3 for harmonic records: they sound the octave or twelfth
  double seconds = 1;          // time constant of the lowest partial before pitch scaling
  double overtone_decay = 0.5; // each partial up dies this much faster (relative)
  bool damped = false;
};

double role_multiple(int slot) {
  switch (slot) {
    case 71: case 72: case 74: case 75: return 2;
    case 82: case 83: return 3;
    default: return 1;
  }
}

role_tone make_role_tone(int role) {
  const df::record_role& r = df::kRecordRoles[role];
  role_tone t;
  t.multiple = role_multiple(r.slot);
  t.damped = r.group == 0;
  const bool up = role % 2 == 1;  // the second record of each pair is the up-stroke

  // Falloff exponent of the overtone weights: groups differ a little, up-strokes are brighter,
  // damped and harmonic records are duller.
  double tilt = 1.0 + 0.08 * (r.group - 3);
  if (up) tilt -= 0.25;
  if (t.damped) tilt = 1.4;
  if (t.multiple > 1) tilt = 1.8;
  for (int n = 1; n <= kHarmonics; ++n) t.weight[n - 1] = std::pow(static_cast<double>(n), -tilt);

  t.seconds = t.damped ? 0.03 : (t.multiple > 1 ? 0.6 : 1.0);
  t.overtone_decay = t.damped ? 0.3 : 0.5;

  // Peak of the undamped waveform over one period, found by sampling it finely.
  double peak = 0;
  constexpr int kSteps = 4096;
  for (int i = 0; i < kSteps; ++i) {
    double x = 2 * std::numbers::pi * i / kSteps, v = 0;
    for (int n = 1; n <= kHarmonics; ++n) v += t.weight[n - 1] * std::sin(n * x);
    peak = std::max(peak, std::fabs(v));
  }
  t.scale = kPeak / peak;
  return t;
}

const role_tone& tone_of(int role) {
  static const auto tones = [] {
    std::array<role_tone, df::kRecordsPerPosition> a{};
    for (int r = 0; r < df::kRecordsPerPosition; ++r) a[r] = make_role_tone(r);
    return a;
  }();
  return tones[role];
}

// Everything one plucked record needs per sample, fixed for the whole record.
struct pluck_params {
  const role_tone* tone;
  double cycles_per_sample;  // of the record's lowest partial
  double decay0;             // per sample, lowest partial
  double decay_step;         // per sample, added for each partial up
  double attack_samples;
};

pluck_params make_pluck(int string, int fret, int role) {
  const role_tone& t = tone_of(role);
  const int note = df::kOpenStringNote[string] + fret;
  const double f0 = 440.0 * std::exp2((note - 69) / 12.0);
  // Higher notes ring shorter, as on a real string; a damped string dies at any pitch.
  const double seconds = t.damped ? t.seconds : t.seconds * std::exp2(-(note - 40) / 24.0);
  pluck_params p;
  p.tone = &t;
  p.cycles_per_sample = f0 * t.multiple / df::kRecordingRate;
  p.decay0 = 1.0 / (seconds * df::kRecordingRate);
  p.decay_step = p.decay0 * t.overtone_decay;
  p.attack_samples = kAttackSeconds * df::kRecordingRate;
  return p;
}

// Kept out of line so the writer's loop and single look-ups run the very same code and
// agree bit for bit.
[[gnu::noinline]] float pluck_value(const pluck_params& p, int64_t k) {
  const double kd = static_cast<double>(k);
  double cycles = kd * p.cycles_per_sample;
  const double x = 2 * std::numbers::pi * (cycles - std::floor(cycles));
  // sin(n x) by the Chebyshev recurrence, envelopes by repeated products.
  const double two_cos = 2 * std::cos(x);
  double s_prev = 0, s = std::sin(x);
  double env = std::exp(-kd * p.decay0);
  const double env_step = std::exp(-kd * p.decay_step);
  double sum = 0;
  for (int n = 0; n < kHarmonics; ++n) {
    sum += p.tone->weight[n] * s * env;
    const double s_next = two_cos * s - s_prev;
    s_prev = s;
    s = s_next;
    env *= env_step;
    if (env < 1e-12) break;  // inaudible, and spares denormal arithmetic in long records
  }
  const double attack = kd < p.attack_samples ? kd / p.attack_samples : 1.0;
  return static_cast<float>(p.tone->scale * attack * sum);
}

float ramp_value(float tag, int64_t k) { return static_cast<float>(static_cast<double>(k) / 65536.0) + tag; }

// Little-endian byte sink for the index.
struct byte_buffer {
  std::vector<unsigned char> bytes;
  void Int(int32_t v) { Raw(&v, 4); }
  void Raw(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), c, c + n);
  }
  void Scrambled(std::string_view text, std::string_view key) {
    size_t at = bytes.size();
    Raw(text.data(), text.size());
    scramble_bytes(bytes.data() + at, text.size(), key.data(), key.size());
  }
};

std::vector<unsigned char> header_bytes(bool legacy) {
  if (legacy) {
    std::vector<unsigned char> h(df::kBlockSize, 0);
    const std::string a = std::string("ZORBIL TANQ ") + df::kLegacyMark;
    std::memcpy(h.data(), a.data(), a.size());
    return h;
  }
  std::vector<unsigned char> h(2 * df::kBlockSize, 0);
  std::memcpy(h.data(), df::kHeaderText.data(), df::kHeaderText.size());
  const std::string b = std::string(df::kFormatMark) + " " + df::kProductCode;
  std::memcpy(h.data() + df::kBlockSize, b.data(), b.size());
  return h;
}

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

struct file_closer {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

// One output file with a large stdio buffer; errors are collected and reported at Close.
class out_file {
 public:
  bool Open(const std::filesystem::path& path, std::string* error) {
    path_ = path.string();
    file_.reset(std::fopen(path_.c_str(), "wb"));
    if (!file_) return fail(error, "cannot create " + path_ + ": " + std::strerror(errno));
    buffer_ = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(file_.get(), buffer_.get(), _IOFBF, kBufferSize);
    return true;
  }
  void Write(const void* p, size_t n) {
    if (ok_ && n > 0 && std::fwrite(p, 1, n, file_.get()) != n) {
      ok_ = false;
      errno_ = errno;
    }
  }
  bool Close(std::string* error) {
    FILE* f = file_.release();
    if (std::fclose(f) != 0 && ok_) {
      ok_ = false;
      errno_ = errno;
    }
    if (!ok_) return fail(error, "cannot write " + path_ + ": " + std::strerror(errno_));
    return true;
  }

 private:
  static constexpr size_t kBufferSize = 8 << 20;
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // declared before file_: must outlive the stream
  std::unique_ptr<FILE, file_closer> file_;
  bool ok_ = true;
  int errno_ = 0;
};

std::string file_name(int number) {
  return std::string(df::kBaseName) + "." + std::to_string(number) + "." + df::kExtension;
}

bool record_present(const instrument_spec& spec, int fret, int role) { return fret < spec.frets && spec.roles[role]; }

// file_offset of every record of one string, in write order: instrument, fret, file-order role.
// Offset 0 is the padding float, so the first array starts at 1.
bool layout_string(const instrument_spec& spec, int string, std::vector<int32_t>& offsets, std::string* error) {
  offsets.assign(static_cast<size_t>(spec.instruments) * df::kFrets * df::kRecordsPerPosition, 0);
  int64_t next = 1;
  size_t at = 0;
  for (int i = 0; i < spec.instruments; ++i)
    for (int f = 0; f < df::kFrets; ++f)
      for (int r = 0; r < df::kRecordsPerPosition; ++r, ++at) {
        if (!record_present(spec, f, r)) continue;
        offsets[at] = static_cast<int32_t>(next);
        next += spec.SamplesOf(r);
        if (next > INT32_MAX)
          return fail(error, "string file " + std::to_string(string + 1) + " would exceed the 2^31 float offsets");
      }
  return true;
}

size_t record_index(int instrument, int fret, int role) {
  return (static_cast<size_t>(instrument) * df::kFrets + fret) * df::kRecordsPerPosition + role;
}

bool write_index(const std::filesystem::path& dir, const instrument_spec& spec,
                 const std::vector<std::vector<int32_t>>& offsets, std::string* error) {
  byte_buffer out;
  out.bytes.reserve(header_bytes(spec.legacy_header).size() + 4 +
                    static_cast<size_t>(spec.instruments) * (200 + df::kInstrumentPositionsSize));
  const auto header = header_bytes(spec.legacy_header);
  out.Raw(header.data(), header.size());
  out.Int(spec.instruments);
  for (int i = 0; i < spec.instruments; ++i) {
    const std::string name = "Synthetic instrument " + std::to_string(i + 1);
    const std::string path = "synthetic/instrument_" + std::to_string(i + 1);
    out.Int(static_cast<int32_t>(name.size()));
    out.Scrambled(name, df::kInstrumentNameKey);
    out.Int(static_cast<int32_t>(path.size()));
    out.Scrambled(path, df::kInstrumentPathKey);
    out.Int(0);
    for (int s = 0; s < df::kStrings; ++s)
      for (int f = 0; f < df::kFrets; ++f)
        for (int r = 0; r < df::kRecordsPerPosition; ++r) {
          const df::record_role& role = df::kRecordRoles[r];
          const bool present = record_present(spec, f, r);
          out.Int(offsets[s][record_index(i, f, r)]);
          out.Int(present ? spec.SamplesOf(r) : 0);
          char name_bytes[kNameBytes] = {};
          std::snprintf(name_bytes, sizeof name_bytes, "s%d f%d slot %d", s, f, role.slot);
          out.Scrambled(std::string_view(name_bytes, sizeof name_bytes), role.name_key);
        }
  }
  out_file file;
  if (!file.Open(dir / file_name(0), error)) return false;
  file.Write(out.bytes.data(), out.bytes.size());
  return file.Close(error);
}

void fill_record(const instrument_spec& spec, int i, int s, int f, int r, std::vector<float>& buf) {
  const size_t n = buf.size();
  switch (spec.kind) {
    case instrument_spec::content::ramp: {
      const float tag = instrument_tag(i, s, f, r);
      for (size_t k = 0; k < n; ++k) buf[k] = ramp_value(tag, static_cast<int64_t>(k));
      break;
    }
    case instrument_spec::content::constant:
      std::fill(buf.begin(), buf.end(), instrument_tag(i, s, f, r));
      break;
    case instrument_spec::content::pluck: {
      const pluck_params p = make_pluck(s, f, r);
      for (size_t k = 0; k < n; ++k) buf[k] = pluck_value(p, static_cast<int64_t>(k));
      break;
    }
  }
}

bool write_string(const std::filesystem::path& dir, const instrument_spec& spec, int s, std::string* error) {
  out_file file;
  if (!file.Open(dir / file_name(s + 1), error)) return false;
  const auto header = header_bytes(spec.legacy_header);
  file.Write(header.data(), header.size());
  const unsigned char gap_and_padding[df::kSampleAreaGap + sizeof(float)] = {};
  file.Write(gap_and_padding, sizeof gap_and_padding);

  std::vector<float> buf;
  for (int i = 0; i < spec.instruments; ++i)
    for (int f = 0; f < spec.frets; ++f)
      for (int r = 0; r < df::kRecordsPerPosition; ++r) {
        if (!record_present(spec, f, r)) continue;
        buf.resize(static_cast<size_t>(spec.SamplesOf(r)));
        fill_record(spec, i, s, f, r, buf);
        if (buf.size() > static_cast<size_t>(df::kScrambleMinSamples))
          scramble_bytes(reinterpret_cast<unsigned char*>(buf.data()) + df::kScrambleFrom, df::kScrambleLength,
                         df::kSampleBlockKey.data(), df::kSampleBlockKey.size());
        file.Write(buf.data(), buf.size() * sizeof(float));
      }
  return file.Close(error);
}

}  // namespace

float instrument_tag(int instrument, int string, int fret, int role) {
  // Integers below 2^24 over a power of two: exact in a float and distinct per record.
  const int id = ((instrument * df::kStrings + string) * df::kFrets + fret) * df::kRecordsPerPosition + role + 1;
  return static_cast<float>(id) / 1048576.0f;
}

float instrument_sample(const instrument_spec& spec, int instrument, int string, int fret, int role, int64_t k) {
  switch (spec.kind) {
    case instrument_spec::content::ramp:
      return ramp_value(instrument_tag(instrument, string, fret, role), k);
    case instrument_spec::content::constant:
      return instrument_tag(instrument, string, fret, role);
    case instrument_spec::content::pluck:
      return pluck_value(make_pluck(string, fret, role), k);
  }
  return 0;
}

instrument_spec demo_instrument_spec() {
  instrument_spec spec;
  spec.kind = instrument_spec::content::pluck;
  spec.instruments = 1;
  spec.frets = df::kFrets;
  spec.roles = instrument_spec::filled(false);
  const int rate = static_cast<int>(df::kRecordingRate);
  // Only what the note logic reads: middle-layer pickup records, damping, harmonics.
  // 7 x 25 x (10 x 0.45 s + 4 x 0.15 s + 3 x 0.25 s) at 96 kHz comes to about 393 MB.
  for (int r = 0; r < df::kRecordsPerPosition; ++r) {
    int slot = df::kRecordRoles[r].slot;
    double seconds = 0;
    switch (slot) {
      case 0: case 1: case 20: case 21: case 36: case 37: case 52: case 53: case 68: case 69:
        seconds = 0.45;
        break;
      case 16: case 17: case 18: case 19:
        seconds = 0.15;
        break;
      case 71: case 82: case 74:
        seconds = 0.25;
        break;
      default:
        continue;
    }
    spec.roles[r] = true;
    spec.role_samples[r] = static_cast<int>(std::lround(seconds * rate));
  }
  return spec;
}

bool write_instrument(const std::string& dir, const instrument_spec& spec, std::string* error) {
  if (spec.instruments < 1 || spec.instruments > df::kMaxInstruments)
    return fail(error, "instrument count must be 1.." + std::to_string(df::kMaxInstruments));
  if (spec.frets < 0 || spec.frets > df::kFrets) return fail(error, "frets must be 0.." + std::to_string(df::kFrets));
  if (spec.sample_count < 0) return fail(error, "sample count must not be negative");
  for (int v : spec.role_samples)
    if (v < 0) return fail(error, "sample count must not be negative");

  const std::filesystem::path root(dir);
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(error, "cannot create " + dir + ": " + ec.message());

  std::vector<std::vector<int32_t>> offsets(df::kStrings);
  for (int s = 0; s < df::kStrings; ++s)
    if (!layout_string(spec, s, offsets[s], error)) return false;

  if (!write_index(root, spec, offsets, error)) return false;
  // Synthesis dominates the time, so the seven string files are written side by side.
  std::array<std::string, df::kStrings> errors;
  std::array<bool, df::kStrings> written{};
  {
    std::vector<std::jthread> workers;
    for (int s = 0; s < df::kStrings; ++s)
      workers.emplace_back([&, s] { written[s] = write_string(root, spec, s, &errors[s]); });
  }
  for (int s = 0; s < df::kStrings; ++s)
    if (!written[s]) return fail(error, errors[s]);

  // The marker goes last: its presence says the set is complete.
  out_file marker;
  if (!marker.Open(root / df::kVersionMarker, error)) return false;
  marker.Write("v.145\n", 6);
  return marker.Close(error);
}
