/*
 * Opens a path only when it is a regular file. The open never waits, the type is checked on the
 * opened descriptor, and only then is the file truncated and handed to stdio.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool is_regular_file(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

FILE* open_regular_file(const char* path, const char* mode) {
  if (!path || !*path || !mode || !*mode) return nullptr;
  const bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC | O_NONBLOCK;
  bool truncate = false;
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT; truncate = true; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  // Non-blocking, so a FIFO without a partner cannot hold the open; the check comes before
  // anything is truncated.
  const int fd = open(path, flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // Checking the descriptor rather than the path tests the very object that was opened. Every
  // failure here reports EINVAL.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ftruncate(fd, 0) != 0)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // Clears O_NONBLOCK so that later reads and writes through the FILE block as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}
