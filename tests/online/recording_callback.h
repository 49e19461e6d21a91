/*
 * Keeps a copy of each MIDI message with the time it arrived, plus one letter per mute or voice
 * call. Everything sits under one mutex, so the player can record while a test takes copies.
 */
#pragma once
// A demo_song_callback that records what the player hands it.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "IMidiMsg.h"
#include "demo_song_callback.h"

class recording_callback : public demo_song_callback {
 public:
  // The message copied out of the player's pointer, and the steady-clock time it was received.
  struct delivered {
    IMidiMsg msg;
    std::chrono::steady_clock::time_point when;
  };

  void SendMidi(IMidiMsg* msg) override {
    std::lock_guard<std::mutex> g(m);
    messages.push_back({*msg, std::chrono::steady_clock::now()});
  }
  void ResetPlayControl() override {}
  const char* GetDataPath() override { return data_path.c_str(); }
  // Letters recorded: 'm' save, 'r' restore, 'v' stop voices; ResetPlayControl records nothing.
  void SaveMuteState() override { Note('m'); }
  void RestoreMuteState() override { Note('r'); }
  bool IsSustainReversed() override { return reversed; }
  void StopAllVoices() override { Note('v'); }

  // Returns a copy, so the caller reads it without holding the lock.
  std::vector<delivered> Messages() {
    std::lock_guard<std::mutex> g(m);
    return messages;
  }
  std::string Calls() {
    std::lock_guard<std::mutex> g(m);
    return calls;
  }

  // GetDataPath hands out this string's buffer, which stays valid only until the string changes.
  std::string data_path;
  bool reversed = false;

 private:
  void Note(char c) {
    std::lock_guard<std::mutex> g(m);
    calls += c;
  }
  std::mutex m;
  std::vector<delivered> messages;
  std::string calls;
};
