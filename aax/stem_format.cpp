/*
 * Maps a channel count to its AAX stem format, with one case for each count from 1 to 8.
 */
#include "stem_format.h"

#include "aax_types.h"

uint32_t StemFormatForChannels(int channels) {
  switch (channels) {
    case 1: return kAAX_Stem_Mono;
    case 2: return kAAX_Stem_Stereo;
    case 3: return kAAX_Stem_3;
    case 4: return kAAX_Stem_4;
    case 5: return kAAX_Stem_5;
    case 6: return kAAX_Stem_6;
    case 7: return kAAX_Stem_7;
    case 8: return kAAX_Stem_8;
    default: return kAAX_Stem_None;
  }
}
