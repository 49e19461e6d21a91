/*
 * Runs jackd with its dummy driver as a child process and polls until a client can connect, then
 * gives tests a JACK client whose process callback records both audio inputs into buffers sized up
 * front and writes at most one queued MIDI message per cycle. The test thread and the process
 * thread share only atomics: message_length hands a message over and back, recorded publishes
 * samples, cycles_run counts cycles, and late_at and late_marks mark missed cycles. The server
 * must be ready before a client is built, since clients are opened without starting a server.
 * app_process spawns the program with its own environment and output files, and stops it only once
 * it handles the signal. estimate_frequency finds a pitch in the recording by autocorrelation.
 */
#include "jack_harness.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "cancel_hold.h"

// Handed to the child when spawn gets no environment of its own, so the child then inherits this
// process's environment.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// done() is checked before the deadline, so a condition that holds just after the time-out still
// counts as success; polling is every 5 ms.
template <class Done>
bool wait_until(int timeout_ms, Done done) {
  const auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (clock_type::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// JackNoStartServer makes the open fail instead of starting a default server; the status is
// dropped, so a null client is the only sign of failure.
jack_client_t* open_client(const std::string& client_name, const std::string& server) {
  jack_status_t status;
  return jack_client_open(client_name.c_str(),
                          static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
}

// The child's exit within the time-out; -1 on time-out or a signal.
int reap(pid_t pid, int timeout_ms, bool* exited, int* status) {
  // Once the child has been reaped, the saved status is returned and waitpid is not called on that
  // pid again.
  if (*exited) return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  bool done = wait_until(timeout_ms, [&] {
    pid_t r = waitpid(pid, status, WNOHANG);
    // A waitpid error also ends the wait, so it is not retried until the time-out.
    return r == pid || r < 0;
  });
  if (!done) return -1;
  *exited = true;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Standard input comes from /dev/null, and both output files are created or truncated.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>* environment, const std::string& out,
            const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  // posix_spawn takes non-const char pointers; they point into argv and environment, which outlive
  // the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  if (environment) {
    for (const std::string& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }
  pid_t pid = -1;
  // posix_spawn does no PATH search, so args[0] must be a path to the program; any failure gives
  // -1.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment ? env.data() : environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A sample of a port's buffer, read out of the thread sanitizer's sight: the server hands the
// buffer from the client that wrote it to this one through its own process, an order the
// sanitizer cannot see, so it would take every cycle's read for a race.
__attribute__((no_sanitize("thread"), noinline)) float port_sample(const float* buffer, int64_t i) {
  return buffer[i];
}

}  // namespace

// ---- jack_server ----

jack_server::jack_server(const std::string& server_name, int rate, int period) : name(server_name) {
  const std::string log = "/tmp/" + name + ".log";
  // A long client time-out: on a loaded machine the server answers slowly, and a client that
  // gives up too soon would fail a test that has nothing to do with it.
  pid = spawn({"/usr/bin/jackd", "--no-realtime", "-t", "10000", "-n", name, "-d", "dummy", "-r", std::to_string(rate),
               "-p", std::to_string(period)},
              nullptr, log, log);
  // If the spawn failed, ready stays false and the destructor has nothing to stop.
  if (pid <= 0) return;
  // Each failed probe has libjack print five lines, which would bury a failing test's own
  // message: probe once the server's socket is there, and only now and then before that.
  const std::string socket = "/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0";
  // Not the program's probe name: libjack names a client's sockets by the client's name alone,
  // so a client of the same name in another process, on any server, can make this open fail.
  const std::string probe_name = "varnix-server-probe-" + std::to_string(getpid());
  // Starting from now, the first probe without a socket file comes only after 500 ms.
  auto last_probe = clock_type::now();
  ready = wait_until(kStartTimeoutMs, [&] {
    // A server that already exited gets pid -1, which ends the wait, makes ready false through the
    // check after it, and stops the destructor from signalling a reaped pid.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return true;
    }
    const auto now = clock_type::now();
    if (access(socket.c_str(), F_OK) != 0 && now - last_probe < std::chrono::milliseconds(500)) return false;
    last_probe = now;
    jack_client_t* probe = open_client(probe_name, name);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
  }) && pid > 0;
}

jack_server::~jack_server() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  bool exited = false;
  int status = 0;
  // reap also gives -1 for a death by signal, which is the usual result of SIGTERM; exited tells
  // that apart from a time-out, so SIGKILL is sent only to a child that is still alive.
  if (reap(pid, 5000, &exited, &status) < 0 && !exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // Once the server is gone its log is deleted, so Log() would then return "".
  unlink(("/tmp/" + name + ".log").c_str());
}

std::string jack_server::Log() const { return read_file("/tmp/" + name + ".log"); }

// ---- jack_test_client ----

jack_test_client::jack_test_client(const std::string& server, double seconds_to_record) {
  client = open_client(kName, server);
  if (!client) return;
  rate = static_cast<int>(jack_get_sample_rate(client));
  period = static_cast<int>(jack_get_buffer_size(client));
  // -1 marks a slot not yet written, and Continuous never treats it as inside a range.
  for (auto& at : late_at) at.store(-1, std::memory_order_relaxed);
  // Allocated here so the process callback never allocates: 12 seconds at 48000 Hz is 576000
  // frames per channel.
  left.assign(static_cast<size_t>(seconds_to_record * rate), 0.0f);
  right.assign(left.size(), 0.0f);
  midi_out = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  in_l = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  in_r = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  // Closing the client cancels its threads: never while one of them runs our callbacks.
  if (!midi_out || !in_l || !in_r || jack_set_process_callback(client, &holding_cancel<&process>::Call, this) != 0 ||
      jack_set_xrun_callback(client, &holding_cancel<&xrun>::Call, this) != 0 || jack_activate(client) != 0) {
    // Any failure leaves client null, so Ok() is false and the methods that check client do
    // nothing.
    jack_client_close(client);
    client = nullptr;
  }
}

jack_test_client::~jack_test_client() {
  if (client) {
    // Deactivating first stops the process callback before the buffers it writes into are
    // destroyed.
    jack_deactivate(client);
    jack_client_close(client);
  }
}

int jack_test_client::process(jack_nframes_t frames, void* self) {
  return static_cast<jack_test_client*>(self)->Process(frames);
}

int jack_test_client::xrun(void* self) {
  static_cast<jack_test_client*>(self)->MarkLate();
  return 0;
}

void jack_test_client::MarkLate() {
  // Called from the process thread and the notification thread alike.
  const int k = late_marks.fetch_add(1, std::memory_order_acq_rel);
  if (k < kMarks) late_at[k].store(Recorded(), std::memory_order_release);
}

bool jack_test_client::Continuous(int64_t from, int64_t to) const {
  const int n = late_marks.load(std::memory_order_acquire);
  // Positions of lost marks are unknown, so any range counts as broken.
  if (n > kMarks) return false;
  for (int k = 0; k < n; ++k) {
    const int64_t at = late_at[k].load(std::memory_order_acquire);
    if (at >= from && at <= to) return false;
  }
  return true;
}

int jack_test_client::Process(jack_nframes_t frames) {
  const jack_nframes_t now = jack_last_frame_time(client);
  // A cycle that starts somewhere other than where the last one ended means a cycle was missed:
  // with period 256, a cycle at frame 1024 expects the next one at 1280, and one at 1536 is
  // marked. cycled skips the check on the first cycle.
  if (cycled && now != next_cycle) MarkLate();
  next_cycle = now + frames;
  cycled = true;
  // Counted on every cycle, connected or not, so WaitForCycles also works before any recording.
  cycles_run.fetch_add(1, std::memory_order_release);
  void* midi = jack_port_get_buffer(midi_out, frames);
  // The buffer is cleared on every cycle so that a message is never played twice.
  jack_midi_clear_buffer(midi);
  // Read before the message goes out, so sent_at is the recording index of this cycle's first
  // frame.
  const int64_t at = recorded.load(std::memory_order_relaxed);
  // A message waits for a listener that plays: sent into an unconnected port it would be lost,
  // and a program drops what reached it before its stream started.
  if (int n = message_length.load(std::memory_order_acquire);
      n > 0 && jack_port_connected(midi_out) > 0 && jack_port_connected(in_l) > 0) {
    // Offset 0 puts the event on the cycle's first frame.
    jack_midi_event_write(midi, 0, message, static_cast<size_t>(n));
    sent_at.store(at, std::memory_order_relaxed);
    // Released after sent_at is stored, so a Send that sees 0 also sees that cycle's index.
    message_length.store(0, std::memory_order_release);
  }
  // Recording starts only once in_l is connected; only in_l is checked here.
  if (!jack_port_connected(in_l)) return 0;
  const auto* l = static_cast<const float*>(jack_port_get_buffer(in_l, frames));
  const auto* r = static_cast<const float*>(jack_port_get_buffer(in_r, frames));
  const int64_t room = static_cast<int64_t>(left.size()) - at;
  const int64_t n = std::min<int64_t>(room, frames);
  // When the buffers are full, recording stops and recorded stays at Capacity().
  if (n <= 0) return 0;
  for (int64_t i = 0; i < n; ++i) {
    left[static_cast<size_t>(at + i)] = port_sample(l, i);
    right[static_cast<size_t>(at + i)] = port_sample(r, i);
  }
  // Release publishes the samples, so a reader that acquires Recorded() sees every frame up to it.
  recorded.store(at + n, std::memory_order_release);
  return 0;
}

bool jack_test_client::PortExists(const char* full_name) const {
  return client && jack_port_by_name(client, full_name) != nullptr;
}

bool jack_test_client::WaitForPort(const char* full_name, int timeout_ms) const {
  return wait_until(timeout_ms, [&] { return PortExists(full_name); });
}

bool jack_test_client::WaitForMidiConnection(int timeout_ms) const {
  return client && wait_until(timeout_ms, [&] { return jack_port_connected(midi_out) > 0; });
}

bool jack_test_client::WaitForAudioConnection(int timeout_ms) const {
  return client && wait_until(timeout_ms, [&] { return jack_port_connected(in_l) > 0 && jack_port_connected(in_r) > 0; });
}

int64_t jack_test_client::Send(std::vector<uint8_t> bytes, int timeout_ms) {
  // One to three bytes, the size of message.
  if (!client || bytes.empty() || bytes.size() > 3) return -1;
  // First waits for a message left by Queue or an earlier Send to be taken, then waits again below
  // for this one.
  if (!wait_until(timeout_ms, [&] { return message_length.load(std::memory_order_acquire) == 0; })) return -1;
  std::memcpy(message, bytes.data(), bytes.size());
  // Cleared before the length is published, so a stale index from an earlier send can never be
  // returned.
  sent_at.store(-1, std::memory_order_relaxed);
  message_length.store(static_cast<int>(bytes.size()), std::memory_order_release);
  if (!wait_until(timeout_ms, [&] { return message_length.load(std::memory_order_acquire) == 0; })) return -1;
  return sent_at.load(std::memory_order_relaxed);
}

int64_t jack_test_client::SendUntil(const std::vector<uint8_t>& bytes, const std::function<bool()>& done,
                                    int timeout_ms, int resend_cycles) {
  // A single deadline for the whole loop. With the defaults at 256 frames and 48000 Hz, each round
  // waits about 0.53 s (100 cycles) before sending again.
  const auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  auto remaining_ms = [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count());
  };
  while (remaining_ms() > 0) {
    const int64_t at = Send(bytes, remaining_ms());
    if (at < 0) return -1;
    if (WaitUntilOrCycles(done, resend_cycles, remaining_ms())) return at;
  }
  return -1;
}

bool jack_test_client::Queue(const std::vector<uint8_t>& bytes) {
  // Does not wait: if a message is still pending it returns false and the caller retries.
  if (!client || bytes.empty() || bytes.size() > 3 || message_length.load(std::memory_order_acquire) != 0) return false;
  std::memcpy(message, bytes.data(), bytes.size());
  sent_at.store(-1, std::memory_order_relaxed);
  message_length.store(static_cast<int>(bytes.size()), std::memory_order_release);
  return true;
}

bool jack_test_client::WaitForFrames(int64_t frames, int timeout_ms) const {
  // More frames than the buffers hold can never be recorded, so there is no point waiting.
  if (frames > Capacity()) return false;
  return wait_until(timeout_ms, [&] { return Recorded() >= frames; });
}

bool jack_test_client::WaitForCycles(int cycles, int timeout_ms) const {
  // Counts from the cycles run at the time of the call, not from zero.
  const int64_t until = cycles_run.load(std::memory_order_acquire) + cycles;
  return client && wait_until(timeout_ms, [&] { return cycles_run.load(std::memory_order_acquire) >= until; });
}

bool jack_test_client::WaitUntilOrCycles(const std::function<bool()>& done, int cycles, int timeout_ms) const {
  const int64_t until = cycles_run.load(std::memory_order_acquire) + cycles;
  wait_until(timeout_ms, [&] { return done() || cycles_run.load(std::memory_order_acquire) >= until; });
  // Evaluated again so the result says whether done() came, not whether the cycles ran out.
  return done();
}

std::vector<float> jack_test_client::Left() const {
  const int64_t n = Recorded();
  // Cut at Recorded(), whose acquire matches the release in Process, so only frames already
  // written are copied.
  return std::vector<float>(left.begin(), left.begin() + n);
}

std::vector<float> jack_test_client::Right() const {
  const int64_t n = Recorded();
  return std::vector<float>(right.begin(), right.begin() + n);
}

// ---- jack_midi_client ----

jack_midi_client::jack_midi_client(const std::string& server, const std::string& client_name,
                                   const std::string& port_name, bool output) {
  jack_status_t status;
  // JackUseExactName makes the open fail when the name is taken rather than let the server rename
  // the client.
  client = jack_client_open(client_name.c_str(),
                            static_cast<jack_options_t>(JackNoStartServer | JackServerName | JackUseExactName), &status,
                            server.c_str());
  if (!client) return;
  port = jack_port_register(client, port_name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                            output ? JackPortIsOutput : JackPortIsInput, 0);
  // A failed activation nulls the port so Ok() is false; the client is still closed by the
  // destructor.
  if (port && jack_activate(client) != 0) port = nullptr;
}

jack_midi_client::~jack_midi_client() {
  if (client) jack_client_close(client);
}

// ---- app_process ----

app_process::app_process(const std::string& program, const std::vector<std::string>& environment,
                         const std::string& out_file, const std::string& err_file) {
  pid = spawn({program}, &environment, out_file, err_file);
}

app_process::app_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& out_file, const std::string& err_file) {
  pid = spawn(argv, &environment, out_file, err_file);
}

app_process::~app_process() {
  if (pid > 0 && !exited) {
    // Stop signals SIGTERM and waits up to 10 s; if the program is still alive after that, it is
    // killed and reaped.
    if (Stop(10000) < 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
}

bool app_process::Running() {
  if (pid <= 0 || exited) return false;
  // Reaps without blocking and keeps the status for Wait.
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == pid) exited = true;
  return !exited;
}

int app_process::Wait(int timeout_ms) {
  if (pid <= 0) return -1;
  return reap(pid, timeout_ms, &exited, &status);
}

bool app_process::Handles(int signal_number) {
  std::ifstream status_file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status_file, line)) {
    // SigCgt is a hex mask of the signals with handlers, where signal n is bit n-1: SIGTERM (15)
    // is 0x4000. If the process is gone, the file is missing and the answer is false.
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (signal_number - 1)) & 1u;
  }
  return false;
}

int app_process::Stop(int timeout_ms, int signal_number) {
  if (pid <= 0) return -1;
  // A signal that comes before the program listens for it would end it as a crash does.
  if (!exited) wait_until(timeout_ms, [&] { return !Running() || Handles(signal_number); });
  if (!exited) kill(pid, signal_number);
  return Wait(timeout_ms);
}

// ---- helpers ----

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
// Correlation between a stretch and itself shifted by lag, scaled into -1..1; a silent stretch
// gives 0.
double correlation(const std::vector<float>& x, size_t from, size_t count, size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = from; i < from + count; ++i) {
    xy += double(x[i]) * x[i + lag];
    xx += double(x[i]) * x[i];
    yy += double(x[i + lag]) * x[i + lag];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}
}  // namespace

double estimate_frequency(const std::vector<float>& x, size_t from, size_t count, double rate) {
  // Lags cover 40 to 2000 Hz: at 48000 Hz that is lags 24 to 1200.
  const size_t min_lag = static_cast<size_t>(rate / 2000), max_lag = static_cast<size_t>(rate / 40);
  // r[max_lag + 1] is read for the fit around a peak, so the samples must reach that far; a
  // stretch that is too short gives 0.
  if (from + count + max_lag + 2 > x.size()) return 0;
  std::vector<double> r(max_lag + 2, 0.0);
  for (size_t lag = min_lag; lag <= max_lag + 1; ++lag) r[lag] = correlation(x, from, count, lag);
  // Past the lobe round lag 0, the first peak that comes close to the best one.
  size_t lag = min_lag;
  while (lag < max_lag && r[lag + 1] < r[lag]) ++lag;
  double best = 0;
  for (size_t k = lag; k <= max_lag; ++k) best = std::max(best, r[k]);
  for (size_t k = lag + 1; k <= max_lag; ++k) {
    // The first local peak within 90% of the best is taken, which gives the shortest period
    // instead of a multiple of it.
    if (r[k] < 0.9 * best || r[k] < r[k - 1] || r[k] < r[k + 1]) continue;
    const double a = r[k - 1], b = r[k], c = r[k + 1];
    const double d = a - 2 * b + c;
    // A parabola through three points: a=0.8, b=1.0, c=0.9 gives d=-0.3 and offset≈0.167, so with
    // k=100 at 48000 Hz the result is ≈479.2 Hz.
    const double offset = d != 0 ? 0.5 * (a - c) / d : 0;
    return rate / (k + offset);
  }
  return 0;
}
