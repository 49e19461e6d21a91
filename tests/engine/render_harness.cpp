#include "render_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

std::vector<double> render_events(vandril& engine, std::vector<timed_event> events, int64_t total_frames,
                                  double sample_rate, int block, std::vector<double>* right) {
  engine.sample_rate = sample_rate;
  engine.sample_period = 1.0 / sample_rate;
  if (block < 1) block = 1;
  if (total_frames < 0) total_frames = 0;
  std::stable_sort(events.begin(), events.end(),
                   [](const timed_event& a, const timed_event& b) { return a.frame < b.frame; });

  std::vector<double> left(static_cast<size_t>(total_frames), 0.0);
  if (right) right->assign(static_cast<size_t>(total_frames), 0.0);
  std::vector<double> scratch(static_cast<size_t>(block), 0.0);

  size_t next = 0;
  for (int64_t start = 0; start < total_frames; start += block) {
    const int frames = static_cast<int>(std::min<int64_t>(block, total_frames - start));
    for (; next < events.size() && events[next].frame < start + frames; ++next) {
      IMidiMsg msg = events[next].msg;
      msg.mOffset = static_cast<int32_t>(std::max<int64_t>(0, events[next].frame - start));
      engine.HandleMidiMsg(&msg);
    }
    double* outs[2] = {left.data() + start, right ? right->data() + start : scratch.data()};
    engine.RenderBlock(nullptr, outs, frames);
  }
  return left;
}

namespace {

void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

struct file_closer {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool write_wav(const std::string& path, const std::vector<double>& mono, int sample_rate) {
  if (sample_rate <= 0 || mono.size() > (0xFFFFFFFFu - 36) / 2) return false;
  const uint32_t data_bytes = static_cast<uint32_t>(mono.size() * 2);
  unsigned char h[44] = {};
  std::memcpy(h, "RIFF", 4);
  put_u32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);  // PCM
  put_u16(h + 22, 1);  // mono
  put_u32(h + 24, static_cast<uint32_t>(sample_rate));
  put_u32(h + 28, static_cast<uint32_t>(sample_rate) * 2);
  put_u16(h + 32, 2);
  put_u16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_bytes);

  std::vector<unsigned char> pcm(data_bytes);
  for (size_t i = 0; i < mono.size(); ++i) {
    const double v = std::isfinite(mono[i]) ? std::clamp(mono[i], -1.0, 1.0) : 0.0;
    put_u16(pcm.data() + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
  }

  std::unique_ptr<FILE, file_closer> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(h, 1, sizeof h, f.get()) != sizeof h) return false;
  if (!pcm.empty() && std::fwrite(pcm.data(), 1, pcm.size(), f.get()) != pcm.size()) return false;
  return std::fclose(f.release()) == 0;
}

namespace {

// Normalised correlation of s[0, n) with s[lag, lag + n): 1 for a repeat at any level, so
// the decay of a plucked tone does not pull the peak.
double correlation(const double* s, size_t n, size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = s[i], b = s[i + lag];
    xy += a * b;
    xx += a * a;
    yy += b * b;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Vertex of the parabola through (-1, a), (0, b), (1, c), as an offset from the middle.
double vertex(double a, double b, double c) {
  const double d = a - 2 * b + c;
  return d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0;
}

// Phase of s[start, start + n) against a carrier of w radians per sample counted from s[0],
// under a four-term Blackman-Harris window: its far sidelobes keep the other partials out.
double demodulated_phase(const double* s, size_t start, size_t n, double w) {
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / (n - 1);
    const double win = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    const double a = w * static_cast<double>(start + i);
    re += s[start + i] * win * std::cos(a);
    im -= s[start + i] * win * std::sin(a);
  }
  return std::atan2(im, re);
}

}  // namespace

double estimate_pitch_hz(const std::vector<double>& x, double sample_rate, size_t from, size_t len) {
  if (from >= x.size() || sample_rate <= 0) return 0;
  len = std::min(len, x.size() - from);
  const double* s = x.data() + from;

  // Coarse: periods from 1/5000 s up to 1/20 s, or a third of the window.
  const size_t min_lag = std::max<size_t>(2, static_cast<size_t>(sample_rate / 5000));
  const size_t max_lag = std::min(static_cast<size_t>(sample_rate / 20), len / 3);
  if (max_lag <= min_lag + 2) return 0;
  const size_t n = std::min<size_t>(len - max_lag - 1, 4096);
  std::vector<double> r(max_lag + 2, 0.0);
  for (size_t lag = 1; lag <= max_lag + 1; ++lag) r[lag] = correlation(s, n, lag);

  // Past the main lobe round lag 0, the shortest lag that comes close to the best repeat:
  // taking the best alone could pick a multiple of the period.
  size_t lag = 1;
  while (lag < max_lag && (lag < min_lag || r[lag + 1] < r[lag])) ++lag;
  const size_t lobe_end = lag;
  double best = 0;
  for (size_t k = lobe_end; k <= max_lag; ++k) best = std::max(best, r[k]);
  if (best < 0.5) return 0;
  size_t peak = 0;
  for (size_t k = lobe_end + 1; k <= max_lag && !peak; ++k)
    if (r[k] >= 0.9 * best && r[k] >= r[k - 1] && r[k] >= r[k + 1]) peak = k;
  if (!peak) return 0;
  double period = peak + vertex(r[peak - 1], r[peak], r[peak + 1]);

  // Fine: the peak near m periods is found to the same fraction of a sample, so the period
  // gains a factor m. Doubling m keeps the search inside the right lobe.
  for (size_t m = 2;; m *= 2) {
    const double guess = m * period;
    const size_t radius = std::max<size_t>(2, static_cast<size_t>(period / 4));
    if (guess + radius + 2 > len / 2.0) break;
    const size_t window = len - static_cast<size_t>(guess) - radius - 2;
    size_t at = static_cast<size_t>(std::lround(guess));
    double here = correlation(s, window, at);
    // Hill-climb to the local maximum, at most `radius` away.
    for (size_t step = 0; step < radius; ++step) {
      const double up = correlation(s, window, at + 1), down = correlation(s, window, at - 1);
      if (up > here && up >= down) {
        ++at;
        here = up;
      } else if (down > here) {
        --at;
        here = down;
      } else {
        break;
      }
    }
    const double refined = at + vertex(correlation(s, window, at - 1), here, correlation(s, window, at + 1));
    period = refined / m;
  }

  // Last, the fundamental's own phase: partials that die at different speeds bend the
  // correlation peaks a little, but not the phase advance of one decaying partial. Demodulate
  // at the estimate over a few periods at each end of the window and read the drift.
  double w = 2 * std::numbers::pi / period;
  const size_t span = static_cast<size_t>(std::lround(6 * period));
  if (span < 16 || span * 3 / 2 > len) return sample_rate / period;
  for (int pass = 0; pass < 2; ++pass) {
    const double early = demodulated_phase(s, 0, span, w);
    const double late = demodulated_phase(s, len - span, span, w);
    double drift = std::remainder(late - early, 2 * std::numbers::pi);
    w += drift / static_cast<double>(len - span);
  }
  return sample_rate * w / (2 * std::numbers::pi);
}

double cents_between(double hz, double reference) { return 1200 * std::log2(hz / reference); }

double note_hz(double note) { return 440 * std::exp2((note - 69) / 12); }
