#include "start_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
void report_error(int fd) {
  const int e = errno;
  (void)!write(fd, &e, sizeof e);
}

// In the forked processes: only async-signal-safe calls, as the host runs other threads.
[[noreturn]] void become_program(const char* path, char* const argv[], int report) {
  setsid();
  // The host's blocked and ignored signals and its open files are not the program's.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fresh {};
  fresh.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &fresh, nullptr);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, environ);
  report_error(report);
  _exit(127);
}
}  // namespace

bool start_program(const char* path) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, X_OK) != 0) return false;
  char* const argv[] = {const_cast<char*>(path), nullptr};
  // Closes at the program's exec; carries errno when the start fails.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // The program is the child of an intermediate that exits at once and is reaped here, so the
  // program is adopted by init: it is never our child or zombie, and no thread of ours waits on
  // it (the host may unload this module while it runs).
  const pid_t middle = fork();
  if (middle == 0) {
    const pid_t program = _Fork();
    if (program == 0) become_program(path, argv, report[1]);
    if (program < 0) report_error(report[1]);
    _exit(0);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  if (middle > 0) {
    do got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  return middle > 0 && got == 0;
}
