// make-instrument: writes a synthetic instrument data set for the engine; with --demo also the
// demo songs, one per factory preset.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "demo_songs.h"
#include "instrument_writer.h"

namespace df = data_format;

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: make-instrument --out DIR [--demo [--length-scale X]] [--instruments N] [--frets N]\n"
               "                       [--samples N] [--seconds X] [--content ramp|constant|pluck] [--legacy]\n"
               "                       [--only-roles LIST]\n"
               "  --demo           start from the demo instrument (plucked, all frets, about 1.4 GB)\n"
               "                   and write its demo songs, preset-00.mid to preset-12.mid\n"
               "  --length-scale X with --demo: every record X times as long (0.1 for a quick small copy)\n"
               "  --samples N      samples in every record (clears the demo's own lengths)\n"
               "  --seconds X      the same as a duration at %g Hz\n"
               "  --only-roles     comma-separated file-order role indexes 0..%d; the others are absent\n",
               df::kRecordingRate, df::kRecordsPerPosition - 1);
}

// Accepts only a whole base-10 number in [lo, hi] and writes out only on success. A null or empty
// text, trailing characters ("12x" stops at 'x') and overflow all fail. errno is cleared first
// because strtol only sets it on a range error.
bool parse_int(const char* text, long lo, long hi, int& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// roles is reset before parsing, so on any failure it is left in that reset state. Items are split
// on commas, and each must lie in 0..kRecordsPerPosition-1. An empty item, as in "1,,2" or a
// trailing comma, fails in parse_int. A duplicate only sets the same flag again. For example,
// "0,2" sets roles[0] and roles[2].
bool parse_roles(std::string_view list, std::array<bool, df::kRecordsPerPosition>& roles) {
  roles = instrument_spec::filled(false);
  if (list.empty()) return false;
  while (true) {
    size_t comma = list.find(',');
    std::string item(list.substr(0, comma));
    int r = 0;
    if (!parse_int(item.c_str(), 0, df::kRecordsPerPosition - 1, r)) return false;
    roles[r] = true;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// Names the content kind for the summary line; the "?" is only reached for a value outside the
// three enumerators.
const char* content_name(instrument_spec::content c) {
  switch (c) {
    case instrument_spec::content::ramp: return "ramp";
    case instrument_spec::content::constant: return "constant";
    case instrument_spec::content::pluck: return "pluck";
  }
  return "?";
}

}  // namespace

// Runs in two passes over the arguments: the first only finds --demo and --length-scale so that
// the base spec exists before any other option changes it, and the second applies the rest in
// order, so a later option overrides an earlier one.
int main(int argc, char** argv) {
  // --demo (with its length scale) is the base the other options change, wherever it stands.
  bool demo = false;
  double length_scale = 1;
  for (int a = 1; a < argc; ++a) {
    std::string_view opt = argv[a];
    if (opt == "--demo") demo = true;
    if (opt == "--length-scale") {
      const char* value = a + 1 < argc ? argv[a + 1] : "";
      char* end = nullptr;
      length_scale = std::strtod(value, &end);
      // The negated range test also rejects NaN. A missing value arrives as "" and fails on
      // !*value.
      if (!*value || *end || !(length_scale > 0 && length_scale <= 10)) {
        std::fprintf(stderr, "make-instrument: bad option --length-scale %s\n", value);
        usage();
        return 2;
      }
    }
  }
  instrument_spec spec = demo ? demo_instrument_spec(length_scale) : instrument_spec{};

  std::string out;
  for (int a = 1; a < argc; ++a) {
    std::string_view opt = argv[a];
    // The next argument is taken as the value even when it is another option; it is null past the
    // end.
    const char* value = a + 1 < argc ? argv[a + 1] : nullptr;
    bool ok = true;
    if (opt == "--demo") {
      continue;
    } else if (opt == "--length-scale") {
      // The scale was applied in the first pass; here it is only rejected when --demo is absent,
      // and the ++a below skips its value.
      ok = demo;  // read above; it means nothing without --demo
    } else if (opt == "--legacy") {
      spec.legacy_header = true;
      // Flags skip the ++a at the end, since they take no value.
      continue;
    } else if (opt == "--out") {
      ok = value && *value;
      if (ok) out = value;
    } else if (opt == "--instruments") {
      ok = parse_int(value, 1, df::kMaxInstruments, spec.instruments);
    } else if (opt == "--frets") {
      ok = parse_int(value, 0, df::kFrets, spec.frets);
    } else if (opt == "--samples") {
      ok = parse_int(value, 0, INT32_MAX, spec.sample_count);
      // Clearing role_samples and samples_at makes the one sample_count apply to every record.
      spec.role_samples.fill(0);
      spec.samples_at = nullptr;
    } else if (opt == "--seconds") {
      char* end = nullptr;
      double x = value ? std::strtod(value, &end) : -1;
      // Bounding x times the rate by INT32_MAX keeps the rounded count within int. Text such as
      // "abc" leaves end at its start and fails.
      ok = value && *value && !*end && x >= 0 && x * df::kRecordingRate <= INT32_MAX;
      if (ok) spec.sample_count = static_cast<int>(std::lround(x * df::kRecordingRate));
      spec.role_samples.fill(0);
      spec.samples_at = nullptr;
    } else if (opt == "--content") {
      std::string_view v = value ? value : "";
      if (v == "ramp") spec.kind = instrument_spec::content::ramp;
      else if (v == "constant") spec.kind = instrument_spec::content::constant;
      else if (v == "pluck") spec.kind = instrument_spec::content::pluck;
      else ok = false;
    } else if (opt == "--only-roles") {
      ok = value && parse_roles(value, spec.roles);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "make-instrument: bad option %s%s%s\n", argv[a], value ? " " : "", value ? value : "");
      usage();
      return 2;
    }
    // Skips the value just consumed.
    ++a;  // every option left here takes a value
  }
  if (out.empty()) {
    std::fprintf(stderr, "make-instrument: --out DIR is required\n");
    usage();
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  std::string error;
  if (!write_instrument(out, spec, &error)) {
    std::fprintf(stderr, "make-instrument: %s\n", error.c_str());
    return 1;
  }
  if (demo && !write_demo_songs(out, &error)) {
    std::fprintf(stderr, "make-instrument: %s\n", error.c_str());
    return 1;
  }

  uintmax_t total = 0;
  int files = 0;
  // Counts kStrings+1 files, named base.0 through base.kStrings. The error_code overload lets a
  // file that is absent be skipped instead of throwing.
  for (int n = 0; n <= df::kStrings; ++n) {
    std::error_code ec;
    auto path = std::filesystem::path(out) / (std::string(df::kBaseName) + "." + std::to_string(n) + "." + df::kExtension);
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) total += size, ++files;
  }
  // Counted without checking that the marker file exists.
  ++files;  // the version marker
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Sizes are reported in decimal megabytes (1e6 bytes), and the time covers both the instrument
  // and the demo songs.
  std::printf("make-instrument: wrote %d files to %s (%d instrument%s, %d frets, %s%s, %.1f MB in %.1f s)%s\n", files,
              out.c_str(), spec.instruments, spec.instruments == 1 ? "" : "s", spec.frets, content_name(spec.kind),
              spec.legacy_header ? ", legacy header" : "", static_cast<double>(total) / 1e6, seconds,
              demo ? " and the demo songs" : "");
  return 0;
}
