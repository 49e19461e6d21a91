#pragma once
// A JACK server with the dummy driver, a small JACK client that sends MIDI and records audio,
// and the program run as a child process: what the end-to-end tests of varnix-app drive.
#include <jack/jack.h>
#include <sys/types.h>

#include <csignal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How long a test waits for jackd or the program to start: a sanitizer build on a loaded
// machine may take a minute, and so may a server started beside it.
constexpr int kStartTimeoutMs = 120000;

// jackd --no-realtime -n name -d dummy -r rate -p period, stopped with the object.
class jack_server {
 public:
  jack_server(const std::string& name, int rate, int period);
  ~jack_server();
  jack_server(const jack_server&) = delete;
  jack_server& operator=(const jack_server&) = delete;

  // Whether a client could connect within the time-out.
  bool Ready() const { return ready; }
  const std::string& Name() const { return name; }
  // What the server printed.
  std::string Log() const;

 private:
  std::string name;
  pid_t pid = -1;
  bool ready = false;
};

// "varnix-tester": MIDI out port "midi_out", audio in ports "in_l" and "in_r" (in this
// order, so they are the two channels of the device "varnix-tester"). It records both inputs
// from the first cycle they are connected, and sends one message at a time at the start of a
// cycle in which both its MIDI output and its audio inputs are connected.
class jack_test_client {
 public:
  static constexpr const char* kName = "varnix-tester";
  static constexpr const char* kMidiPort = "varnix-tester:midi_out";

  explicit jack_test_client(const std::string& server, double seconds_to_record = 12);
  ~jack_test_client();
  jack_test_client(const jack_test_client&) = delete;
  jack_test_client& operator=(const jack_test_client&) = delete;

  bool Ok() const { return client != nullptr; }
  int Rate() const { return rate; }
  int Period() const { return period; }
  bool PortExists(const char* full_name) const;
  // Waits (bounded) until the port exists / until our MIDI output is connected.
  bool WaitForPort(const char* full_name, int timeout_ms) const;
  bool WaitForMidiConnection(int timeout_ms) const;
  bool WaitForAudioConnection(int timeout_ms) const;
  // Sends bytes in the next cycle; returns the recording index of that cycle's first frame,
  // or -1 when no cycle took it within the time-out.
  int64_t Send(std::vector<uint8_t> bytes, int timeout_ms = 2000);
  // Sends bytes, and again every resend_cycles cycles until done() (bounded): a server drops
  // the message of a cycle that a listening client ran late in. The default outlasts the
  // program's silent start, through which a message waits. The recording index of the last
  // send, or -1 when done() did not come within the time-out.
  static constexpr int kResendCycles = 100;
  int64_t SendUntil(const std::vector<uint8_t>& bytes, const std::function<bool()>& done, int timeout_ms = 20000,
                    int resend_cycles = kResendCycles);
  // Leaves a message of 1-3 bytes for the first cycle in which the MIDI output and the audio
  // inputs are connected, and returns at once; false when a message still waits.
  bool Queue(const std::vector<uint8_t>& bytes);
  // Waits (bounded) until at least frames have been recorded; false at once past the room.
  bool WaitForFrames(int64_t frames, int timeout_ms) const;
  int64_t Capacity() const { return static_cast<int64_t>(left.size()); }
  // Waits (bounded) until the server has run this client in that many more cycles. A
  // connection made or broken shows to every client once the server has begun a cycle after it.
  bool WaitForCycles(int cycles, int timeout_ms) const;
  // Waits (bounded) until done(), or until the server has run this client in that many more
  // cycles; whether done() came.
  bool WaitUntilOrCycles(const std::function<bool()>& done, int cycles, int timeout_ms) const;
  int64_t Recorded() const { return recorded.load(std::memory_order_acquire); }
  // Whether no cycle was missed or reported late (an xrun) while frames from..to were
  // recorded: the server then ran the program and this client in step, and the recording there
  // holds every cycle the program gave. A busy machine makes such gaps, mostly at start-up.
  bool Continuous(int64_t from, int64_t to) const;
  // Copies of the recording so far.
  std::vector<float> Left() const;
  std::vector<float> Right() const;

 private:
  static int process(jack_nframes_t frames, void* self);
  static int xrun(void* self);
  int Process(jack_nframes_t frames);
  void MarkLate();

  jack_client_t* client = nullptr;
  jack_port_t* midi_out = nullptr;
  jack_port_t* in_l = nullptr;
  jack_port_t* in_r = nullptr;
  int rate = 0;
  int period = 0;
  std::vector<float> left, right;
  std::atomic<int64_t> recorded{0};
  std::atomic<int64_t> cycles_run{0};
  uint8_t message[3] = {};
  std::atomic<int> message_length{0};  // set by Send, cleared by the cycle that sent it
  std::atomic<int64_t> sent_at{-1};
  // Recording positions at which a cycle was missed or reported late.
  static constexpr int kMarks = 4096;
  std::atomic<int64_t> late_at[kMarks] = {};
  std::atomic<int> late_marks{0};  // slots taken in late_at
  jack_nframes_t next_cycle = 0;  // the frame time the next cycle should have
  bool cycled = false;
};

// A client with one MIDI port (an input unless said), as another MIDI program on the server
// would have.
class jack_midi_client {
 public:
  jack_midi_client(const std::string& server, const std::string& client_name, const std::string& port_name,
                   bool output = false);
  ~jack_midi_client();
  jack_midi_client(const jack_midi_client&) = delete;
  jack_midi_client& operator=(const jack_midi_client&) = delete;

  // Whether the client holds exactly the name asked for, with its port.
  bool Ok() const { return port != nullptr; }
  // The port's full name.
  std::string PortName() const { return port ? jack_port_name(port) : ""; }

 private:
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
};

// The program run as a child: its own environment, standard output and error into files.
class app_process {
 public:
  app_process(const std::string& program, const std::vector<std::string>& environment, const std::string& out_file,
              const std::string& err_file);
  // With arguments: argv[0] is the program.
  app_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              const std::string& out_file, const std::string& err_file);
  ~app_process();
  app_process(const app_process&) = delete;
  app_process& operator=(const app_process&) = delete;

  bool Started() const { return pid > 0; }
  pid_t Pid() const { return pid; }
  bool Running();
  // Waits (bounded) for the exit; the exit code, or -1 on time-out or a signal.
  int Wait(int timeout_ms);
  // Whether the program has a handler for the signal (it listens once its loop runs).
  bool Handles(int signal_number);
  // The signal (SIGTERM unless said) once the program handles it, then Wait.
  int Stop(int timeout_ms = 30000, int signal_number = SIGTERM);

 private:
  pid_t pid = -1;
  bool exited = false;
  int status = 0;
};

// Reads a whole file ("" when missing).
std::string read_file(const std::string& path);
// Frequency of a periodic stretch by autocorrelation, refined to a fraction of a sample.
double estimate_frequency(const std::vector<float>& x, size_t from, size_t count, double rate);
