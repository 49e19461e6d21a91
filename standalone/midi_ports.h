#pragma once
// The standalone program's MIDI ports.
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

extern RtMidiIn* midi_input_object;    // null when its creation failed
extern RtMidiOut* midi_output_object;  // null when its creation failed
// "off", then every port's name in port order; fixed for the run.
extern std::vector<std::string> midi_input_names;
extern std::vector<std::string> midi_output_names;

bool CreateMidiPorts();
void ListMidiPorts();
int FindMidiInputPort(const char* name);
int FindMidiOutputPort(const char* name);
bool OpenMidiInput(const char* name);
bool OpenMidiOutput(const char* name);
void MidiInputCallback(double time_stamp, std::vector<unsigned char>* message, void* user_data);
