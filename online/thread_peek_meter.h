#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "control_pointer.h"
#include "critical_section.h"
#include "midifile_song.h"
#include "thread_base.h"

class demo_song_callback;
class IvandrilMeterControl;
class IvandrilDownloadControl;

// The engine's worker: download, meter decay, host transport polling and demo songs. One pass
// runs these in order, then sleeps 2 ms while a song plays and 100 ms otherwise.
class thread_peek_meter : public thread_base {
 public:
  explicit thread_peek_meter(demo_song_callback* callback);
  ~thread_peek_meter() override;

  bool reload_pending = false;
  bool own_download_running = false;
  // Guarded by lock.
  midifile_song demo_song;
  std::atomic<bool> demo_playing{false};
  int demo_song_index = -1;  // guarded by lock
  demo_song_callback* demo_callback = nullptr;
  int32_t demo_start_ms = 0;  // guarded by lock
  // Guards the demo song and, for the engine, its MIDI queue. Re-entrant. Lock order: the
  // plug-in lock first, then this one; nothing calls into the plug-in while holding it.
  critical_section lock;
  control_pointer<IvandrilMeterControl> meter_control;
  control_pointer<IvandrilDownloadControl> download_control;
  double shown_level = 0;               // the worker's own
  std::atomic<double> target_level{0};  // written by the render
  int transport_countdown = 0;          // the worker's own
  bool transport_was_running = false;   // the worker's own

  // ---- demo songs ----
  // Stops a playing song, then loads the song of the preset unless it is the loaded one;
  // returns the index loaded before. A file that does not open or is no MIDI file keeps the
  // song that was there (the index still changes and the song starts over).
  int SelectDemoSong(int preset);
  // Asks the worker to select the song on its own thread (from the audio thread: no file
  // loading there).
  void RequestDemoSong(int preset) { requested_song = preset; }
  // Stops the song, its voices and its mute; only the wait for the last event needs may_wait
  // (never on the audio thread).
  void StopDemoSong(bool may_wait);
  // The song starts over: clock now, no event sent.
  void RestartDemoSongClock(bool take_lock);
  // Where the song stands: the next event to look at (every one before it is sent).
  std::size_t DemoCursor();

  // ---- one pass, for the thread and for tests that drive passes themselves ----
  // Runs the steps of one pass and returns the sleep that should follow, in ms.
  int RunPass();
  void MeterStep();
  void TransportStep();
  // Delivers at most one due event of the song; true when it delivered one.
  bool PlayerStep();

  // The millisecond song clock; tests set their own.
  int32_t (*clock_source)() = nullptr;

 protected:
  void Run() override;

 private:
  // The download sequence of this instance (instrument data): runs when the download
  // control is there. Every outcome lets the pass go on.
  void DownloadStep();
  int32_t DemoClock();
  void RestartLocked();
  std::atomic<int> requested_song{-1};
  std::size_t demo_cursor = 0;  // guarded by lock
};
