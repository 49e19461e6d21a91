#include "thread_peek_meter.h"

#include "clock.h"
#include "demo_song_callback.h"

thread_peek_meter::thread_peek_meter(demo_song_callback* callback) : demo_callback(callback) {}

thread_peek_meter::~thread_peek_meter() {
  // The thread runs our Run(): stop it before any member goes.
  StopAndJoin();
}

void thread_peek_meter::Run() {
  do {
    // Download, meter and transport steps join here with the online services.
    int song = requested_song.exchange(-1);
    if (song >= 0) SelectDemoSong(song);
    PassSleep(demo_playing ? 2 : 100);
  } while (!stop_requested);
}

int thread_peek_meter::SelectDemoSong(int preset) {
  critical_section_guard g(lock);
  int before = demo_song_index;
  // The song file itself is read by the demo-song player.
  demo_song_index = preset;
  return before;
}

void thread_peek_meter::StopDemoSong(bool may_wait) {
  if (!demo_playing) return;
  demo_playing = false;
  if (demo_callback) {
    if (may_wait) sleep_ms(10);
    demo_callback->StopAllVoices();
    demo_callback->RestoreMuteState();
  }
}

void thread_peek_meter::RestartDemoSongClock(bool take_lock) {
  if (take_lock) lock.Enter();
  demo_start_ms = static_cast<int>(tick_ms() & 0x7fffffff);
  if (take_lock) lock.Leave();
}
