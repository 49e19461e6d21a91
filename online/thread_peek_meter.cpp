#include "thread_peek_meter.h"

thread_peek_meter::thread_peek_meter(demo_song_callback* callback) : demo_callback(callback) {}

thread_peek_meter::~thread_peek_meter() {
  // The thread runs our Run(): stop it before any member goes.
  StopAndJoin();
}

void thread_peek_meter::Run() {
  do {
    // Download, meter, transport and demo-song steps join here with the online services.
    PassSleep(demo_playing ? 2 : 100);
  } while (!stop_requested);
}
