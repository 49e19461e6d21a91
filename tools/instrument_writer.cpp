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

constexpr int kMaxPartials = 48;
constexpr double kAttackSeconds = 0.0015;
// Peak of a record at its attack: low enough that a full-velocity six-string chord does not clip.
constexpr double kPeak = 0.35;
constexpr int kNameBytes = 100;
// Samples at a record's end that are exactly zero: the render stops a voice 200 samples
// before the end and holds its last output, so the tone must be gone before that.
constexpr int kSilentTail = 480;
// The tone fades out over the part of the record after this fraction.
constexpr double kFadeFrom = 0.45;

// How the note logic picks the harmonic record of a position (by fret, and string 1).
int harmonic_slot(int string, int fret) {
  if (fret == 0) return string == 0 ? 71 : 82;
  if (fret <= 5) return (string == 1 && fret == 2) ? 74 : 71;
  if (fret <= 8) return (string == 1 && fret == 8) ? 74 : 68;
  return 74;
}

double role_multiple(int slot) {
  switch (slot) {
    case 71: case 72: case 74: case 75: return 2;
    case 82: case 83: return 3;
    default: return 1;
  }
}

// Everything one plucked record needs per sample, fixed for the whole record.
struct pluck_params {
  double cycles_per_sample = 0;  // of the record's lowest partial
  int partials = 0;
  double weight[kMaxPartials] = {};  // amplitude of partial n + 1, loudness included
  // Partial n dies at exp(-(a + b n + c n^2) k) for sample k: losses that grow with
  // frequency, so the attack is bright and the tail mellow.
  double a = 0, b = 0, c = 0;
  // Per-sample step of partial n + 1 as a complex factor: its decay times its rotation.
  double step_re[kMaxPartials] = {}, step_im[kMaxPartials] = {};
  double attack_samples = 1;
  double fade_from = 0, fade_to = 0;  // raised-cosine fade to zero; silence from fade_to on
};

pluck_params make_pluck(int string, int fret, int role, int count) {
  const df::record_role& r = df::kRecordRoles[role];
  const int note = df::kOpenStringNote[string] + fret;
  const double f_note = 440.0 * std::exp2((note - 69) / 12.0);
  const double multiple = role_multiple(r.slot);
  const bool damped = r.group == 0;
  const bool harmonic = multiple > 1;
  const bool up = !damped && role % 2 == 1;  // the second record of each pair is the up-stroke
  const double f0 = f_note * multiple;
  const double seconds = count / df::kRecordingRate;

  pluck_params p;
  p.cycles_per_sample = f0 / df::kRecordingRate;
  p.fade_to = std::max(0, count - std::min(kSilentTail, count / 4));
  p.fade_from = kFadeFrom * p.fade_to;
  p.attack_samples = std::clamp(kAttackSeconds * df::kRecordingRate, 1.0, std::max(1.0, p.fade_from));

  // Spectrum: a string plucked at `pluck` of its length from the bridge, seen by a pickup at
  // `pickup` (groups 1..5 from bridge to neck) mixed with the body's plain response. Damped
  // (palm-muted) strings lose their top; harmonics are nearly pure.
  const double pluck = up ? 0.11 : 0.16;
  const double pickup = 0.06 + 0.05 * (std::clamp(r.group, 1, 5) - 1);
  // Damping degree: slot 17 lightest, then 18, 19, and 16 heaviest.
  const int degree = !damped ? 0 : r.slot == 16 ? 3 : r.slot - 17;
  const double cutoff = damped ? 1100 - 200 * degree : 5000;  // Hz
  const double top = harmonic ? 6 : std::min<double>(kMaxPartials, std::floor(16000 / f0));
  p.partials = std::max(1, static_cast<int>(top));
  for (int n = 1; n <= p.partials; ++n) {
    const double f = n * f0;
    double w;
    if (harmonic) {
      w = std::pow(static_cast<double>(n), -2.5);
    } else {
      w = std::sin(n * std::numbers::pi * pluck) / n;
      if (!damped) w *= 0.45 + std::sin(n * std::numbers::pi * pickup);
      w /= damped ? 1 + (f / cutoff) * (f / cutoff) : std::sqrt(1 + std::pow(f / cutoff, 4));
    }
    p.weight[n - 1] = w;
  }

  // Decay of the lowest partial, by record length so every record fades well within it;
  // a damped string dies at once, the heavier the damping the sooner.
  double tau = seconds / 2.8;
  if (harmonic) tau = seconds / 3.2;
  if (damped) tau = std::min(tau, 0.2 * std::pow(0.68, degree));
  const double s1 = 1 / (tau * df::kRecordingRate);  // per sample
  // Losses in frequency: s(f) = s1 (1 + 0.25 (f - f0) / 500 Hz + (f^2 - f0^2) / (1.5 kHz)^2).
  const double lin = 0.25 * f0 / 500, quad = f0 * f0 / 2.25e6;
  p.a = s1 * (1 - lin - quad);
  p.b = s1 * lin;
  p.c = s1 * quad;

  // Loudness: the undamped waveform's peak over one period, found by sampling it finely.
  double peak = 0;
  constexpr int kSteps = 2048;
  for (int i = 0; i < kSteps; ++i) {
    const double x = 2 * std::numbers::pi * i / kSteps, two_cos = 2 * std::cos(x);
    double v = 0, s_prev = 0, s = std::sin(x);
    for (int n = 0; n < p.partials; ++n) {
      v += p.weight[n] * s;
      const double s_next = two_cos * s - s_prev;
      s_prev = s;
      s = s_next;
    }
    peak = std::max(peak, std::fabs(v));
  }
  const double scale = (harmonic ? 0.7 : 1.0) * kPeak / (peak > 0 ? peak : 1);
  for (int n = 0; n < p.partials; ++n) p.weight[n] *= scale;

  for (int n = 1; n <= p.partials; ++n) {
    const double decay = std::exp(-(p.a + p.b * n + p.c * n * n));
    const double turn = 2 * std::numbers::pi * n * p.cycles_per_sample;
    p.step_re[n - 1] = decay * std::cos(turn);
    p.step_im[n - 1] = decay * std::sin(turn);
  }
  return p;
}

// Samples of a plucked record are made in blocks: exact values at each block's first
// sample, then every partial stepped by its complex factor. A sample looked up alone is
// made by the same block, so it agrees bit for bit with the writer's.
constexpr int kPluckBlock = 64;

// Samples first .. first + count - 1 of the record; first is a multiple of kPluckBlock and
// count at most kPluckBlock. Kept out of line so both callers run the very same code.
[[gnu::noinline]] void pluck_block(const pluck_params& p, int64_t first, int count, float* out) {
  const double k0 = static_cast<double>(first);
  // Partial states (amplitude and phase as one complex number) at the block's first sample:
  // sin and cos of n x by the Chebyshev recurrence, envelopes exp(-(a + b n + c n^2) k) by
  // products, each partial's the last one's times a ratio that itself shrinks.
  double re[kMaxPartials], im[kMaxPartials];
  int live = 0;
  {
    const double cycles = k0 * p.cycles_per_sample;
    const double x = 2 * std::numbers::pi * (cycles - std::floor(cycles));
    const double two_cos = 2 * std::cos(x);
    double c_prev = 1, c = std::cos(x), s_prev = 0, s = std::sin(x);
    double env = std::exp(-k0 * (p.a + p.b + p.c));
    double ratio = std::exp(-k0 * (p.b + 3 * p.c));
    const double ratio_step = std::exp(-k0 * 2 * p.c);
    for (int n = 0; n < p.partials; ++n) {
      if (env < 1e-12) break;  // spares denormal arithmetic: every later partial is quieter
      re[n] = p.weight[n] * env * c;
      im[n] = p.weight[n] * env * s;
      // Partials below -130 dB (they only get quieter) are left out of this block.
      if (std::fabs(p.weight[n]) * env >= 3e-7) live = n + 1;
      const double c_next = two_cos * c - c_prev, s_next = two_cos * s - s_prev;
      c_prev = c;
      c = c_next;
      s_prev = s;
      s = s_next;
      env *= ratio;
      ratio *= ratio_step;
    }
  }
  // The fade-out's cosine, stepped the same way.
  const double fade_turn = std::numbers::pi / std::max(1.0, p.fade_to - p.fade_from);
  double fade_re = std::cos((k0 - p.fade_from) * fade_turn), fade_im = std::sin((k0 - p.fade_from) * fade_turn);
  const double fade_step_re = std::cos(fade_turn), fade_step_im = std::sin(fade_turn);

  for (int i = 0; i < count; ++i) {
    const double k = k0 + i;
    double sum = 0;
    for (int n = 0; n < live; ++n) {
      sum += im[n];
      const double r = re[n] * p.step_re[n] - im[n] * p.step_im[n];
      im[n] = re[n] * p.step_im[n] + im[n] * p.step_re[n];
      re[n] = r;
    }
    double gain = 1;
    if (k < p.attack_samples) {
      const double u = std::sin(0.5 * std::numbers::pi * k / p.attack_samples);
      gain = u * u;
    }
    if (k >= p.fade_to) gain = 0;
    else if (k > p.fade_from) gain *= 0.5 + 0.5 * fade_re;
    const double r = fade_re * fade_step_re - fade_im * fade_step_im;
    fade_im = fade_re * fade_step_im + fade_im * fade_step_re;
    fade_re = r;
    out[i] = static_cast<float>(gain * sum);
  }
}

void pluck_record(const pluck_params& p, float* out, int64_t n) {
  for (int64_t first = 0; first < n; first += kPluckBlock)
    pluck_block(p, first, static_cast<int>(std::min<int64_t>(kPluckBlock, n - first)), out + first);
}

float pluck_value(const pluck_params& p, int64_t k) {
  if (k < 0) return 0;
  float block[kPluckBlock];
  const int64_t first = k - k % kPluckBlock;
  pluck_block(p, first, static_cast<int>(k - first) + 1, block);
  return block[k - first];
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

bool record_present(const instrument_spec& spec, int string, int fret, int role) {
  return fret < spec.frets && spec.roles[role] && (!spec.samples_at || spec.samples_at(string, fret, role) > 0);
}

// file_offset of every record of one string, in write order: instrument, fret, file-order role.
// Offset 0 is the padding float, so the first array starts at 1.
bool layout_string(const instrument_spec& spec, int string, std::vector<int32_t>& offsets, std::string* error) {
  offsets.assign(static_cast<size_t>(spec.instruments) * df::kFrets * df::kRecordsPerPosition, 0);
  int64_t next = 1;
  size_t at = 0;
  for (int i = 0; i < spec.instruments; ++i)
    for (int f = 0; f < df::kFrets; ++f)
      for (int r = 0; r < df::kRecordsPerPosition; ++r, ++at) {
        if (!record_present(spec, string, f, r)) continue;
        offsets[at] = static_cast<int32_t>(next);
        next += spec.SamplesAt(string, f, r);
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
          const bool present = record_present(spec, s, f, r);
          out.Int(offsets[s][record_index(i, f, r)]);
          out.Int(present ? spec.SamplesAt(s, f, r) : 0);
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
      pluck_record(make_pluck(s, f, r, static_cast<int>(n)), buf.data(), static_cast<int64_t>(n));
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
        if (!record_present(spec, s, f, r)) continue;
        buf.resize(static_cast<size_t>(spec.SamplesAt(s, f, r)));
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
      return pluck_value(make_pluck(string, fret, role, spec.SamplesAt(string, fret, role)), k);
  }
  return 0;
}

instrument_spec demo_instrument_spec(double length_scale) {
  instrument_spec spec;
  spec.kind = instrument_spec::content::pluck;
  spec.instruments = 1;
  spec.frets = df::kFrets;
  spec.roles = instrument_spec::filled(false);
  // Only what the note logic reads: the down-stroke record of each pickup (without an
  // up-stroke record the engine plays the down one for both), damping, harmonics.
  for (int r = 0; r < df::kRecordsPerPosition; ++r) {
    switch (df::kRecordRoles[r].slot) {
      case 0: case 20: case 36: case 52: case 68:
      case 16: case 17: case 18: case 19:
      case 71: case 74: case 82:
        spec.roles[r] = true;
        break;
      default:
        break;
    }
  }
  // Open records ring 3 s on the high strings and up to about 5 s on the lowest notes; a
  // note's stroke and harmonic records must be equally long, as the render ends the note at
  // the shortest and falls back from an ended harmonic record to the open one.
  // 7 x 25 positions x (6 x 3..5 s + 1.65 s of damping) at 96 kHz comes to about 1.44 GB.
  spec.samples_at = [length_scale](int string, int fret, int role) {
    const int note = df::kOpenStringNote[string] + fret;
    const double open = std::max(3.0, 3.0 * std::exp2((64 - note) / 40.0));
    double seconds = 0;
    const int slot = df::kRecordRoles[role].slot;
    switch (slot) {
      case 0: case 20: case 36: case 52: case 68: seconds = open; break;
      case 17: seconds = 0.6; break;  // lightest damping rings longest
      case 18: seconds = 0.45; break;
      case 19: seconds = 0.35; break;
      case 16: seconds = 0.25; break;
      case 71: case 74: case 82: seconds = harmonic_slot(string, fret) == slot ? open : 0; break;
      default: break;
    }
    return static_cast<int>(std::lround(seconds * length_scale * df::kRecordingRate));
  };
  return spec;
}

bool write_instrument(const std::string& dir, const instrument_spec& spec, std::string* error) {
  if (spec.instruments < 1 || spec.instruments > df::kMaxInstruments)
    return fail(error, "instrument count must be 1.." + std::to_string(df::kMaxInstruments));
  if (spec.frets < 0 || spec.frets > df::kFrets) return fail(error, "frets must be 0.." + std::to_string(df::kFrets));
  if (spec.sample_count < 0) return fail(error, "sample count must not be negative");
  for (int v : spec.role_samples)
    if (v < 0) return fail(error, "sample count must not be negative");
  if (spec.samples_at)
    for (int s = 0; s < df::kStrings; ++s)
      for (int f = 0; f < df::kFrets; ++f)
        for (int r = 0; r < df::kRecordsPerPosition; ++r)
          if (spec.samples_at(s, f, r) < 0) return fail(error, "sample count must not be negative");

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

instrument_spec note_on_pluck_spec(int frets, double pickup_seconds, double damping_seconds,
                                   double harmonic_seconds) {
  namespace df = data_format;
  instrument_spec kit;
  kit.kind = instrument_spec::content::pluck;
  kit.frets = frets;
  kit.roles = instrument_spec::filled(false);
  for (int r = 0; r < df::kRecordsPerPosition; ++r) {
    double seconds = 0;
    switch (df::kRecordRoles[r].slot) {
      case 0: case 1: case 68: case 69: seconds = pickup_seconds; break;
      case 16: case 17: case 18: case 19: seconds = damping_seconds; break;
      case 71: case 74: case 82: seconds = harmonic_seconds; break;
      default: continue;
    }
    kit.roles[r] = true;
    kit.role_samples[r] = static_cast<int>(seconds * df::kRecordingRate);
  }
  return kit;
}
