#pragma once
// The standalone program's entry, its plug-in object and its shutdown.
#include <cstdint>

class varnix;
class RtMidiOut;

extern varnix* plug;  // from MakePlug at start-up until ShutdownApp

varnix* MakePlug(RtMidiOut* midi_output, uint16_t* outchan);
int WinMain();
void ShutdownApp();
