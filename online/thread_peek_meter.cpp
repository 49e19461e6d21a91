/*
 * Drives the worker loop: each pass runs the download step, any requested demo song, meter decay,
 * transport polling and, while a song plays, the player, then sleeps until the next pass or a stop
 * request.
 */
#include "thread_peek_meter.h"

#include "IPlugBase.h"
#include "ITimeInfo.h"
#include "IvandrilMeterControl.h"
#include "demo_song_callback.h"

thread_peek_meter::thread_peek_meter(demo_song_callback* callback) : demo_callback(callback) {}

thread_peek_meter::~thread_peek_meter() {
  // The thread runs our Run(): stop it before any member goes.
  StopAndJoin();
}

void thread_peek_meter::Run() {
  // The body runs at least once, and stop is checked only after the sleep.
  do {
    int sleep = 100;
    try {
      sleep = RunPass();
    } catch (...) {
      // A failing step must not end the process from a thread of its own.
    }
    PassSleep(sleep);
  } while (!stop_requested);
}

int thread_peek_meter::RunPass() {
  if (download_control) DownloadStep();
  // The exchange takes the request once; a newer request made before this pass replaces an older
  // one.
  const int song = requested_song.exchange(-1);
  if (song >= 0) SelectDemoSong(song);
  MeterStep();
  TransportStep();
  const bool playing = demo_playing;
  if (playing) PlayerStep();
  return playing ? 2 : 100;
}

void thread_peek_meter::MeterStep() {
  IvandrilMeterControl* meter = meter_control;
  if (!meter) return;
  const double target = target_level;
  if (target > shown_level)
    shown_level = target;
  else
    shown_level -= 0.015;
  meter->SetLevel(shown_level);
}

void thread_peek_meter::TransportStep() {
  IvandrilMeterControl* meter = meter_control;
  if (!meter) return;
  IPlugBase* plug = meter->GetPlug();
  if (!plug) return;
  ITimeInfo time;
  plug->GetTime(&time);
  if (time.mTransportIsRunning) {
    if (!transport_was_running) {
      transport_countdown = 5;
      plug->OnHostTransportStarted();
    }
  } else {
    // After a run, stopped is reported on each of up to five idle passes: a countdown of 5 gives
    // five calls, then none.
    const int taken = transport_countdown;
    if (transport_countdown > 0) --transport_countdown;
    if (taken > 0) plug->OnHostTransportStopped();
  }
  transport_was_running = time.mTransportIsRunning;
}
