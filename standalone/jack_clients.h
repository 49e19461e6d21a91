#pragma once
// libjack's clean-up of the clients of a server that went away. Once a client of the process
// has seen its server end, the next jack_client_open anywhere in the process frees every
// client the process still holds: the RtAudio stream's and the RtMidi objects' alike. A call
// into such an object afterwards touches freed memory. The clean-up is counted here, on the
// thread that opens, so that an object made before it is let go without a call into it.

// Watches libjack's messages for the clean-up; main thread, before anything that may open a
// JACK client (and again after an RtAudio JACK object is made, which sets its own message
// function). Messages go on to the function that was set before.
void WatchJackCleanups();
// How many clean-ups the watch has seen. An object made while this was n may be called only
// while it is still n.
unsigned JackCleanups();

// While one lives, libjack's messages are not shown (a probe that finds no server is no news).
struct quiet_jack_messages {
  quiet_jack_messages();
  ~quiet_jack_messages();
};

// Tests: called with a name at each step where the program meets the JACK server in turn
// (opening a client, calling into one), so that a test can end the server there.
extern void (*jack_step_seam)(const char* step);
inline void JackStep(const char* step) {
  if (jack_step_seam) jack_step_seam(step);
}
