#pragma once
// The MIDI CC page as the editor builds it: the page bitmap over the whole editor, then its
// sixteen fields, each showing the controller-number parameter of one instrument parameter.
class IGraphics;
class IPlugBase;
class IvandrilMIDIControl;
struct IBitmap;

struct midi_cc_field_place {
  int x, y;        // top-left of the field's draw rectangle
  int cc_param;    // the "MIDI CC: ..." parameter the field shows
  int target;      // the parameter that controller drives
  int default_cc;  // the number reset all returns to
};

inline constexpr midi_cc_field_place kMidiCCFields[16] = {
    {278, 71, 81, 0, 20},     // Polyphony
    {278, 107, 82, 1, 16},    // Volume Control
    {278, 143, 102, 21, 25},  // Gain
    {278, 179, 114, 33, 0},   // Velocity Preset
    {278, 215, 90, 9, 14},    // Note Attack
    {278, 251, 92, 11, 15},   // Note Detune
    {278, 287, 93, 12, 28},   // Fine Tune
    {278, 323, 94, 13, 19},   // Pitch Bender Interval
    {278, 359, 98, 17, 0},    // Mute Notes ("Reversed Sustain")
    {278, 395, 95, 14, 17},   // Min Harmonic Mix
    {278, 431, 96, 15, 18},   // Max Harmonic Mix
    {607, 71, 99, 18, 23},    // Pitch Bend Last Notes
    {607, 107, 100, 19, 24},  // Mod Last Notes
    {607, 143, 140, 61, 26},  // Pitch Bender Behaviour
    {607, 179, 141, 62, 27},  // Picking Behaviour
    {607, 215, 142, 65, 21},  // Damping Force
};

// Attaches the page (mode: the engine's format kind), then the sixteen fields, which attach
// themselves and are registered with the page in table order. The editor owns them all.
IvandrilMIDIControl* attach_midi_cc_page(IPlugBase* plug, IGraphics* editor, int mode, const IBitmap& page,
                                         const IBitmap& armed);
