#pragma once
// What the AAX tests do as a host: take the creators and render routines from a recorded
// description, set an instance up, and render blocks with MIDI through a component's routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "aax_recording_collection.h"
#include "iplug_aax_component.h"

namespace aax_test {

// The parameters object a creator made, as the host sees it.
inline AAX_IEffectParameters* parameters_of(AAX_IObject* object) { return static_cast<AAX_IEffectParameters*>(object); }

struct rendered {
  std::vector<float> channels[2];
  float Peak(int channel, size_t from, size_t to) const {
    float peak = 0;
    for (size_t i = from; i < to && i < channels[channel].size(); ++i) peak = std::max(peak, std::fabs(channels[channel][i]));
    return peak;
  }
};

// Renders `blocks` blocks of `frames` through the component's routine for one instance; the
// note-on (key, velocity 127) arrives at frame 0 of block `note_block` (none when negative).
inline rendered render_blocks(const AAX_RecordingCollection::component& component, AAX_IEffectParameters* instance,
                              int channels, int blocks, int frames, int note_block, int key = 40,
                              const AAX_CTransportState* transport = nullptr) {
  rendered out;
  std::vector<float> block[2];
  for (auto& b : block) b.assign(static_cast<size_t>(frames), 7.0f);  // stale data the render must overwrite
  float* outputs[2] = {block[0].data(), channels > 1 ? block[1].data() : nullptr};
  int32_t length = frames;
  for (int b = 0; b < blocks; ++b) {
    AAX_CMidiPacket note;
    note.length = 3;
    note.data[0] = 0x90;
    note.data[1] = static_cast<uint8_t>(key);
    note.data[2] = 127;
    AAX_CMidiStream midi;
    if (b == note_block) {
      midi.count = 1;
      midi.packets = &note;
    }
    IPlugAAXRenderContext context;
    context.outputs = outputs;
    context.buffer_length = &length;
    context.private_data = instance;
    context.midi = &midi;
    context.transport = transport;
    void* instances[1] = {&context};
    component.render(instances, instances + 1);
    for (int c = 0; c < channels; ++c) out.channels[c].insert(out.channels[c].end(), block[c].begin(), block[c].end());
  }
  return out;
}

}  // namespace aax_test
