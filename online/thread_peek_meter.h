#pragma once
#include <atomic>

#include "critical_section.h"
#include "thread_base.h"

class demo_song_callback;
class IvandrilMeterControl;
class IvandrilDownloadControl;

// The engine's worker: download, meter decay, host transport polling and demo songs.
class thread_peek_meter : public thread_base {
 public:
  explicit thread_peek_meter(demo_song_callback* callback);
  ~thread_peek_meter() override;

  bool reload_pending = false;
  bool own_download_running = false;
  std::atomic<bool> demo_playing{false};
  int demo_song_index = -1;
  demo_song_callback* demo_callback = nullptr;
  int demo_start_ms = 0;
  // Guards the demo song and, for the engine, its MIDI queue. Re-entrant.
  critical_section lock;
  IvandrilMeterControl* meter_control = nullptr;
  IvandrilDownloadControl* download_control = nullptr;
  double shown_level = 0;
  std::atomic<double> target_level{0};  // written by the render
  int transport_countdown = 0;
  bool transport_was_running = false;

  // Demo songs. SelectDemoSong loads the song of a preset and returns the index loaded before.
  int SelectDemoSong(int preset);
  // Asks the worker to select the song on its own thread (from the audio thread: no file
  // loading there).
  void RequestDemoSong(int preset) { requested_song = preset; }
  // Stops the song, its voices and its mute; only the wait for the last event needs may_wait
  // (never on the audio thread).
  void StopDemoSong(bool may_wait);
  void RestartDemoSongClock(bool take_lock);

 protected:
  void Run() override;

 private:
  std::atomic<int> requested_song{-1};
};
