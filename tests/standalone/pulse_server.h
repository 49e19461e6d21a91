#pragma once
// A PulseAudio server of the test's own: a null sink, a socket and runtime folder in a folder
// of its own, no configuration of the machine's and no exit when idle.
#include <memory>
#include <string>

#include "jack_harness.h"

class pulse_server {
 public:
  explicit pulse_server(const std::string& folder);
  ~pulse_server() = default;
  pulse_server(const pulse_server&) = delete;
  pulse_server& operator=(const pulse_server&) = delete;

  // Whether its socket took a connection within the time-out.
  bool Ready() const { return ready; }
  // The address a client is given (PULSE_SERVER).
  std::string Address() const { return "unix:" + socket; }
  // Ends it at once (SIGKILL), as a crash does.
  void Kill();
  std::string Log() const;

 private:
  std::string folder;
  std::string socket;
  std::unique_ptr<app_process> process;
  bool ready = false;
};
