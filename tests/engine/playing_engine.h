/*
 * Wraps a test_engine around a generated instrument folder so a test can send note and MIDI
 * messages straight to the engine and pull rendered audio. The constructor zeroes detune and fine
 * tune, sets picking behaviour and applies the rate before LoadInstrumentIndex runs, so loading
 * sees the chosen rate. Render drives RenderBlock in chunks of at most 512 frames and keeps only
 * the left channel.
 */
#pragma once
// An engine with a generated instrument loaded, ready to play.
#include <memory>

#include "test_engine.h"

struct playing_engine {
  explicit playing_engine(const instrument_spec& spec, double rate = 48000) : folder(spec) {
    engine = std::make_unique<test_engine>(folder.path());
    engine->detune = 0;
    engine->fine_tune = 0;
    engine->picking_behaviour = 1;
    SetRate(rate);
    engine->LoadInstrumentIndex();
  }
  ~playing_engine() { engine.reset(); }

  void SetRate(double rate) {
    engine->sample_rate = rate;
    // sample_period must stay the reciprocal of sample_rate; the engine reads both.
    engine->sample_period = 1 / rate;
  }
  void NoteOn(int note, int velocity = 127, int offset = 0) {
    IMidiMsg m(offset, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
    engine->ProcessNoteMsg(&m, false);
  }
  void NoteOff(int note, int offset = 0) {
    IMidiMsg m(offset, 0x80, static_cast<uint8_t>(note), 0);
    engine->ProcessNoteMsg(&m, false);
  }
  void Midi(uint8_t status, uint8_t d1, uint8_t d2, int offset = 0) {
    IMidiMsg m(offset, status, d1, d2);
    engine->HandleMidiMsg(&m);
  }
  // Renders frames (in blocks of at most 512) and returns channel 0.
  std::vector<double> Render(int frames) {
    std::vector<double> out;
    double left[512], right[512];
    double* outs[2] = {left, right};
    while (frames > 0) {
      int n = frames < 512 ? frames : 512;
      engine->RenderBlock(nullptr, outs, n);
      out.insert(out.end(), left, left + n);
      frames -= n;
    }
    return out;
  }
  // Falls back to voice 0 when no active or still-audible voice plays the note, so the caller
  // always gets a reference.
  engine_voice& Voice(int note) {
    for (auto& v : engine->voices)
      if (v.note == note && (v.active || v.amplitude > 0)) return v;
    return engine->voices[0];
  }

  instrument_folder folder;
  std::unique_ptr<test_engine> engine;
};
