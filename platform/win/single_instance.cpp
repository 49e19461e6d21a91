/*
 * Keeps one process per name by holding an exclusive, non-blocking flock on a lock file in a
 * per-user folder. Acquire drops any lock it already holds, makes or checks the folder, then opens
 * and locks the file, keeping the descriptor only on success. Release unlocks and closes it, and
 * leaves fd at -1 so a second call does nothing.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string single_instance_folder() {
  // Only an absolute XDG_RUNTIME_DIR is used. An unset, empty or relative one falls back to a /tmp
  // folder named by the uid.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') return run;
  return "/tmp/varnix-" + std::to_string(static_cast<unsigned long>(getuid()));
}

single_instance_guard::result single_instance_guard::Acquire(const char* name, std::string* error) {
  Release();
  std::string folder = single_instance_folder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create " + folder + ": " + std::strerror(errno);
    return failed;
  }
  // A folder in /tmp that someone else made is not ours to trust.
  struct stat st = {};
  // lstat rather than stat, so a symlink standing in for the folder fails the S_ISDIR test instead
  // of being followed.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    if (error) *error = folder + " is not a folder of this user";
    return failed;
  }
  std::string path = folder + "/" + name + ".lock";
  int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (f < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return failed;
  }
  // EINTR retries the lock. EWOULDBLOCK means another holder and returns already_running without
  // touching error. The descriptor is closed on every failing path.
  while (flock(f, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    close(f);
    if (e == EWOULDBLOCK) return already_running;
    if (error) *error = "cannot lock " + path + ": " + std::strerror(e);
    return failed;
  }
  fd = f;
  return acquired;
}

void single_instance_guard::Release() {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
  fd = -1;
}
