#include "user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on a chain of links

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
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

bool replace_user_file(const std::string& path, const std::string& text, std::string* error) {
  const std::string target = user_file_target(path);
  const std::string folder = folder_of(target);

  struct stat folder_st;
  if (stat(folder.c_str(), &folder_st) != 0) return fail(error, folder + ": " + std::strerror(errno));
  if (!S_ISDIR(folder_st.st_mode)) return fail(error, folder + " is not a folder");
  // Write bits, not only access(): a read-only mode means read-only for root too.
  if ((folder_st.st_mode & 0222) == 0 || access(folder.c_str(), W_OK | X_OK) != 0)
    return fail(error, folder + " is read-only");

  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return fail(error, target + " is not a regular file");
    if ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) return fail(error, target + " is read-only");
  }

  static std::atomic<unsigned> serial{0};
  const std::string temp =
      target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1));
  // A new file gets the mode the user's umask gives; an old one keeps its own.
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error, temp + ": " + std::strerror(errno));
  bool ok = write_all(fd, text);
  if (ok && exists) {
    ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the owner's own group may be given back; the file stays the writer's.
    }
  }
  ok = ok && fdatasync(fd) == 0;
  const int saved_errno = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(ok ? errno : saved_errno);
    unlink(temp.c_str());
    return fail(error, target + ": " + reason);
  }
  return true;
}
