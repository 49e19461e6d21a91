// Without a display the program runs on without a window until it is asked to end.
#include "main_window.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

int quit_pipe[2] = {-1, -1};

void on_quit_signal(int) {
  const char byte = 1;
  ssize_t written = write(quit_pipe[1], &byte, 1);
  (void)written;
}

}  // namespace

bool CreateMainWindow() { return false; }

bool MainWindowExists() { return false; }

void RunMessageLoop() {
  if (quit_pipe[0] < 0 && pipe(quit_pipe) != 0) return;
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  char byte = 0;
  while (read(quit_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

void DestroyMainWindow() {}
