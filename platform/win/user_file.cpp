#include "user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on a chain of links
constexpr int kNameTries = 100;  // names of a temporary tried past ones already taken

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

std::atomic<user_file_hook> written_hook{nullptr};

// "<name>.tmp-<pid>-<n>": the pid of the temporary's writer, or 0 when the name is not ours.
pid_t temporary_writer(const char* entry, const std::string& name) {
  const std::string prefix = name + ".tmp-";
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
  const char* p = entry + prefix.size();
  long pid = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9' && pid < 1L << 30; ++p) pid = pid * 10 + (*p - '0');
  if (p == digits || *p++ != '-' || !(*p >= '0' && *p <= '9')) return 0;
  while (*p >= '0' && *p <= '9') ++p;
  return *p == '\0' ? static_cast<pid_t>(pid) : 0;
}

// The temporaries this process is writing now. A pid says little on its own: in a PID
// namespace every run has the same one, so a temporary of our pid may be a dead run's.
class temporaries_in_flight {
 public:
  void Add(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    paths.insert(path);
  }
  void Remove(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    paths.erase(path);
  }
  bool Holds(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    return paths.count(path) != 0;
  }

 private:
  std::mutex lock;
  std::set<std::string> paths;
};

temporaries_in_flight& in_flight() {
  static temporaries_in_flight* const writing = new temporaries_in_flight;  // outlives every writer
  return *writing;
}

// Temporaries of this file left by a writer that was killed before its rename: ours when this
// process is not writing them, another pid's when that process is gone (while it lives it may
// be writing one). Only our own naming, only regular files of ours.
void remove_stale_temporaries(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const pid_t pid = temporary_writer(e->d_name, name);
    if (pid <= 0) continue;
    const std::string temp = folder + "/" + e->d_name;
    if (pid == getpid() ? in_flight().Holds(temp) : kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(temp.c_str());
  }
  closedir(dir);
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string user_file_target(const std::string& path) {
  std::string target = path;
  for (int i = 0; i < kLinkLimit; ++i) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char link[4096];
    const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    link[n] = '\0';
    // A relative link is relative to the folder that holds it.
    target = link[0] == '/' ? std::string(link) : folder_of(target) + "/" + link;
  }
  return target;
}

void set_user_file_hook(user_file_hook hook) { written_hook.store(hook); }

bool replace_user_file(const std::string& path, const std::string& text, std::string* error) {
  const std::string target = user_file_target(path);
  const std::string folder = folder_of(target);
  struct stat link_st;
  // A chain of links that never ends (a loop) is refused, not replaced by a file.
  if (lstat(target.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode))
    return fail(error, path + ": " + std::strerror(ELOOP));

  struct stat folder_st;
  if (stat(folder.c_str(), &folder_st) != 0) return fail(error, folder + ": " + std::strerror(errno));
  if (!S_ISDIR(folder_st.st_mode)) return fail(error, folder + " is not a folder");
  // Write bits, not only access(): a read-only mode means read-only for root too.
  if ((folder_st.st_mode & 0222) == 0 || access(folder.c_str(), W_OK | X_OK) != 0)
    return fail(error, folder + " is read-only");

  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(error, target + ": " + std::strerror(errno));
  if (exists) {
    if (!S_ISREG(st.st_mode)) return fail(error, target + " is not a regular file");
    if ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) return fail(error, target + " is read-only");
    // The rename would part the file from its other names; it is left alone as a read-only one is.
    if (st.st_nlink > 1) return fail(error, target + " has other hard links");
  }

  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  remove_stale_temporaries(folder, name);
  static std::atomic<unsigned> serial{0};
  // Never more readable than the file, not even while it is written: an old file's copy is
  // made for its owner alone and gets the file's mode at the end; a new file gets the mode
  // the user's umask gives. A name taken by something not ours to remove (a folder, another
  // user's file) is passed over.
  std::string temp;
  int fd = -1;
  for (int tries = 0; tries < kNameTries; ++tries) {
    // Named as the folder's entries are seen, so that a writer knows ours from a dead run's.
    temp = folder + "/" + name + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
    // Known as ours before it exists: another thread's sweep may look at any moment.
    in_flight().Add(temp);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? st.st_mode & 0600 : 0666);
    if (fd >= 0) break;
    const int open_errno = errno;
    in_flight().Remove(temp);
    errno = open_errno;
    if (errno != EEXIST) break;
  }
  if (fd < 0) return fail(error, temp + ": " + std::strerror(errno));
  bool ok = write_all(fd, text);
  if (const user_file_hook hook = written_hook.load()) hook(temp.c_str());
  if (ok && exists) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the owner's own group may be given back; the file stays the writer's.
    }
    ok = fchmod(fd, st.st_mode & 07777) == 0;
  }
  ok = ok && fdatasync(fd) == 0;
  const int saved_errno = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(ok ? errno : saved_errno);
    unlink(temp.c_str());
    in_flight().Remove(temp);
    return fail(error, target + ": " + reason);
  }
  in_flight().Remove(temp);
  return true;
}
