#pragma once
// The standalone program's entry, its plug-in object and its shutdown.
#include <cstdint>

class varnix;
class RtMidiOut;
class IPlugBase;

extern varnix* plug;  // from MakePlug at start-up until ShutdownApp
// What the audio and MIDI callbacks drive: plug, or a stand-in that a test sets here.
extern IPlugBase* callback_target;
IPlugBase* CallbackTarget();

// Exit codes besides 0 (a normal run, or a second start).
constexpr int kExitNoSettingsFolder = 1;
constexpr int kExitFailure = 2;  // any other failure, after its own diagnostic line

varnix* MakePlug(RtMidiOut* midi_output, uint16_t* outchan);
int WinMain();
// Ends the devices and frees what WinMain made; safe after a partial start.
void ShutdownApp();
