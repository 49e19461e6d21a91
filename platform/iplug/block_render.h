#pragma once
// What every plug-in format does between the host's audio call and the kit's render: the rates
// and block sizes an instance takes, and the render of a host block in scratch-sized pieces.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "IPlugBase.h"

namespace block_render {

// Sample rates outside this range would overflow the render's integer positions.
constexpr double kMinSampleRate = 8000;
constexpr double kMaxSampleRate = 1000000;
// Frames rendered at once, whatever block size a host claims.
constexpr int kMaxBlock = 1 << 16;

inline bool RateAllowed(double rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

// The render's two channels, sized at set-up (under the plug-in lock) so the audio thread never
// allocates.
class scratch {
 public:
  void Resize(int frames) {
    for (auto& c : mChannels) c.assign(static_cast<size_t>(frames), 0.0);
  }
  int Frames() const { return static_cast<int>(mChannels[0].size()); }
  double* Channel(int c) { return mChannels[c].data(); }

 private:
  std::vector<double> mChannels[2];
};

// Renders frames into the host's two channels (null: not connected) in pieces no longer than
// the scratch. The kit renders doubles: a float host gets the scratch converted, a double host
// channel is rendered into directly.
template <class Sample>
void RenderInPieces(IPlugBase& plug, scratch& s, Sample* const host[2], int frames) {
  static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);
  const int block = s.Frames();
  if (block == 0) return;
  for (int done = 0; done < frames;) {
    const int n = std::min(block, frames - done);
    double* outs[2];
    for (int c = 0; c < 2; ++c) {
      if constexpr (std::is_same_v<Sample, double>)
        outs[c] = host[c] ? host[c] + done : s.Channel(c);
      else
        outs[c] = s.Channel(c);
    }
    plug.ProcessDoubleReplacing(nullptr, outs, n);
    if constexpr (std::is_same_v<Sample, float>) {
      for (int c = 0; c < 2; ++c)
        if (float* dst = host[c]) {
          const double* src = s.Channel(c);
          for (int i = 0; i < n; ++i) dst[done + i] = static_cast<float>(src[i]);
        }
    }
    done += n;
  }
}

}  // namespace block_render
