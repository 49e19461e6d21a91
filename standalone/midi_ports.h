#pragma once
// The standalone program's MIDI ports.
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// Made only while a port is open: on JACK each is a client with a process thread of its own.
// Each asks for the name "RtMidi Input Client" or "RtMidi Output Client" and the process id,
// and is known by the name the server gave it, which is another when a client holds that one.
extern RtMidiIn* midi_input_object;
extern RtMidiOut* midi_output_object;
// "off", then every port's name in port order, as ListMidiPorts last found them; empty, and
// midi_ports_listed false, when the MIDI system gave no port objects.
extern std::vector<std::string> midi_input_names;
extern std::vector<std::string> midi_output_names;
extern bool midi_ports_listed;

// Lists the ports again; run at start-up and each time the preferences open, so that a source
// started later can be chosen. Our own ports are not among them. A JACK object whose server
// went away is dropped here (and by the calls below) without a call into it.
void ListMidiPorts();
// The choice in the lists: 0 for "off", k for the port listed k-th, -1 for a name not listed.
int FindMidiInputPort(const char* name);
int FindMidiOutputPort(const char* name);
// Opens the named port ("off": none, and the MIDI object goes); a JACK port already connected
// to it stays. A port that is not there prints one line and returns false; the setting keeps
// the name. Opening a port that exists but fails throws the MIDI library's RtMidiError.
bool OpenMidiInput(const char* name);
bool OpenMidiOutput(const char* name);
// Closes both ports and their objects.
void CloseMidiPorts();
// MIDI input thread: a message of 1-3 bytes that passes the channel filter waits for the audio
// thread, which hands it to the plug-in object at its next block. The engine's MIDI entry
// changes the voices and key state that the render reads, so it runs on the audio thread.
// The MIDI object calls it through holding_cancel (cancel_hold.h).
void MidiInputCallback(double time_stamp, std::vector<unsigned char>* message, void* user_data);

// MIDI input is taken only between these two. Stop waits for a callback under way, so the
// settings record and the plug-in object can go afterwards.
void StartMidiInputDelivery();
void StopMidiInputDelivery();

// Messages wait here between the MIDI input thread and the audio thread, which hands them to
// the plug-in object before it renders a block. While nothing renders (no stream, or its
// silent start) at most this many wait; later ones are dropped.
constexpr int kMidiBacklogLimit = 1024;
class IPlugBase;
// Audio thread, holding the plug-in lock: every waiting message to target, in arrival order.
void DeliverPendingMidi(IPlugBase* target);
// Drops every waiting message (a new stream, tests).
void DiscardPendingMidi();
