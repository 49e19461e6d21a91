/*
 * Runs a PulseAudio daemon of the test's own as an app_process child, whose environment points
 * home, runtime, state and config into the folder. The daemon loads a null sink and a unix-socket
 * protocol module with anonymous access on "<folder>/native". The constructor then polls that
 * socket until it accepts a connection. Ready reports whether it did, Kill ends the child with
 * SIGKILL, and Log reads "log.txt".
 */
#include "pulse_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

bool accepts(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The zeroed address keeps the last byte a terminator, so a longer path is cut rather than left
  // unterminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

pulse_server::pulse_server(const std::string& server_folder) : folder(server_folder), socket(server_folder + "/native") {
  std::filesystem::create_directories(folder + "/config");
  // Removes any socket file left at that path, so the server can bind a fresh one.
  std::filesystem::remove(socket);
  const std::vector<std::string> env = {
      "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder, "PULSE_RUNTIME_PATH=" + folder, "PULSE_STATE_PATH=" + folder,
      "XDG_CONFIG_HOME=" + folder + "/config", "PATH=/usr/bin:/bin",
  };
  process = std::make_unique<app_process>(
      std::vector<std::string>{"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                               "--use-pid-file=no", "--system=no", "--disable-shm=yes", "--log-target=stderr",
                               "-L", "module-null-sink",
                               "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
      env, folder + "/out.txt", folder + "/log.txt");
  // At most 2000 tries 5 ms apart, about 10 s of sleeping; the loop stops early if the daemon
  // exits.
  for (int i = 0; i < 2000 && process->Running() && !ready; ++i) {
    ready = accepts(socket);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void pulse_server::Kill() {
  // Does nothing if the process was never made or has already exited.
  if (!process || !process->Running()) return;
  kill(process->Pid(), SIGKILL);
  process->Wait(10000);
}

std::string pulse_server::Log() const { return read_file(folder + "/log.txt"); }
