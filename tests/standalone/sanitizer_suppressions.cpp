// Sanitizer reports these binaries leave out. Inside fontconfig, which GTK uses for its fonts:
// the process-wide font cache it never frees, and pango's font-loading thread reading that
// cache (the library is not built for the thread sanitizer, which cannot see its locks). And
// libjack's own work on the JACK port buffers, which the JACK server hands from one client to
// the next through its own process, an order the thread sanitizer cannot see (the test client
// reads them out of its sight); the same for libjack's own sockets, which a dying server's
// client closes on one thread after another used them; the same for libpulse's own
// main loop thread and its locks. The audio library's PulseAudio
// streams keep a buffer past their close, and libpulse a little of a connection whose server
// went away. The MIDI library's JACK output makes its ring buffer anew each time it tries to
// reach a server that is not there, losing the one before (a server that ends just as the
// object is made).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:jack_ringbuffer_create\n"
         "leak:RtApiPulse::probeDeviceOpen\n"
         "leak:libpulse.so\n";
}
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n"
         "race:libjack.so\n"
         "race:libpulse.so\n"
         "race:libpulsecommon\n";
}
