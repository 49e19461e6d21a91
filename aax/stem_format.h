#pragma once
#include <cstdint>

// The stem format of a channel count: mono, stereo and the surround layouts up to 8 channels;
// any other count has none (kAAX_Stem_None).
uint32_t StemFormatForChannels(int channels);
