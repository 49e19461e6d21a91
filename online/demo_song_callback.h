#pragma once

struct IMidiMsg;

// How the demo-song player reaches engine and plug-in.
class demo_song_callback {
 public:
  virtual ~demo_song_callback() = default;
  virtual void SendMidi(IMidiMsg* msg) = 0;
  virtual void ResetPlayControl() = 0;
  virtual const char* GetDataPath() = 0;
  virtual void SaveMuteState() = 0;
  virtual void RestoreMuteState() = 0;
  virtual bool IsSustainReversed() = 0;
  virtual void StopAllVoices() = 0;
};
