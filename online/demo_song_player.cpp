// The demo-song player of the worker: selecting, starting over, stopping and the step that
// delivers one due event per pass.
#include <utility>

#include "IMidiMsg.h"
#include "clock.h"
#include "demo_song_callback.h"
#include "demo_song_files.h"
#include "thread_peek_meter.h"

int32_t thread_peek_meter::DemoClock() { return clock_source ? clock_source() : clock_ms_now(); }

int thread_peek_meter::SelectDemoSong(int preset) {
  StopDemoSong(/*may_wait=*/true);
  int before;
  {
    critical_section_guard g(lock);
    before = demo_song_index;
  }
  if (preset == before || !demo_callback) return before;

  // The file is read outside the lock: the render waits for this lock.
  midifile_song loaded;
  char path[1024];
  bool ok = demo_song_path(demo_callback->GetDataPath(), preset, path, sizeof path) && loaded.Read(path);
  if (ok) loaded.SetMillisecondTicks();
  {
    critical_section_guard g(lock);
    demo_song_index = preset;
    if (ok) std::swap(demo_song, loaded);
    RestartLocked();
  }
  // The previous song is freed here, outside the lock.
  return before;
}

void thread_peek_meter::StopDemoSong(bool may_wait) {
  if (!demo_playing.exchange(false)) return;
  if (demo_callback) {
    // Lets the player finish the event it may be delivering.
    if (may_wait) sleep_ms(10);
    demo_callback->StopAllVoices();
    demo_callback->RestoreMuteState();
  }
}

void thread_peek_meter::RestartDemoSongClock(bool take_lock) {
  if (take_lock) lock.Enter();
  RestartLocked();
  if (take_lock) lock.Leave();
}

void thread_peek_meter::RestartLocked() {
  demo_start_ms = DemoClock();
  demo_song.ClearSentMarks(0);
  demo_cursor = 0;
}

std::size_t thread_peek_meter::DemoCursor() {
  critical_section_guard g(lock);
  return demo_cursor;
}

bool thread_peek_meter::PlayerStep() {
  demo_song_callback* callback = demo_callback;
  IMidiMsg msg;
  bool deliver = false;
  {
    critical_section_guard g(lock);
    bool any_unsent = false;
    if (demo_song.GetTrackCount() >= 1 && callback) {
      auto& track = demo_song.Track(0);
      // Every event before the cursor is sent; ticks only grow along a track, so the first
      // unsent event is the only one that can be due.
      while (demo_cursor < track.size() && track[demo_cursor].sent) ++demo_cursor;
      if (demo_cursor < track.size()) {
        any_unsent = true;
        midifile_event& e = track[demo_cursor];
        if (e.tick <= demo_elapsed_ms(DemoClock(), demo_start_ms)) {
          e.sent = 1;
          ++demo_cursor;
          msg = IMidiMsg(0, e.data[0], e.size > 1 ? e.data[1] : 255, e.size > 2 ? e.data[2] : 255, 1);
          deliver = true;
        }
      }
    }
    if (!any_unsent) RestartLocked();
  }
  // Delivered outside the lock: a controller mapped to a parameter takes the plug-in lock,
  // which comes first in the lock order.
  if (!deliver) return false;
  if (callback->IsSustainReversed() && (msg.mStatus & 0xF0) == 0xB0 && msg.mData1 == 64)
    msg.mData2 = msg.mData2 < 64 ? 127 : 0;
  callback->SendMidi(&msg);
  return true;
}
