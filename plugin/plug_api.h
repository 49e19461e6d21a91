#pragma once
#include <cstdint>
// The kit's API class of the build the plug-in class is compiled for.
#if defined(VARNIX_API_VST3)
#include "IPlugVST3.h"
using varnix_api = IPlugVST3;
#elif defined(VARNIX_API_AAX)
#include "IPlugAAX.h"
using varnix_api = IPlugAAX;
#elif defined(VARNIX_API_APP)
#include "IPlugStandalone.h"
using varnix_api = IPlugStandalone;
#else
#include "IPlugRecording.h"
using varnix_api = IPlugRecording;
#endif

// What the host or the shell hands a new instance.
struct varnix_instance_info {
  int format_kind = 1;             // 1 VST3, 4 AAX, 5 standalone
  void* midi_output = nullptr;     // standalone: the MIDI output port
  uint16_t* midi_output_channel = nullptr;  // standalone: the settings' output channel
  void* aax_instance = nullptr;
};
