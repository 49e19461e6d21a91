#pragma once
// The kit's API class of the standalone program: no host, one audio output stream and the
// machine's MIDI ports. Every output channel is connected; host notifications go nowhere.
#include <cstdint>

#include "IPlugBase.h"

class RtMidiOut;

class IPlugStandalone : public IPlugBase {
 public:
  explicit IPlugStandalone(const plug_identity& id);

  // The MIDI output path the shell hands over: the output port and the address of the
  // settings' output channel (0 all, 1-16). Either may be null.
  void SetMidiOutput(RtMidiOut* midi_out, uint16_t* midi_out_channel) {
    mMidiOut = midi_out;
    mMidiOutChan = midi_out_channel;
  }
  RtMidiOut* GetMidiOutput() const { return mMidiOut; }
  uint16_t* GetMidiOutputChannel() const { return mMidiOutChan; }

 private:
  RtMidiOut* mMidiOut = nullptr;
  uint16_t* mMidiOutChan = nullptr;
};
