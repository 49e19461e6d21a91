// Link opening for the editor, and the system's connection test.
#include "open_url.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <mutex>

extern char** environ;

namespace open_url {

bool IsAllowedTarget(const char* target) {
  if (!target || !*target) return false;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(target); *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return false;
  const std::string t = target;
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (t.size() > n && strncasecmp(t.c_str(), scheme, n) == 0) return t[n] != '/';
  }
  if (t[0] != '/') return false;
  struct stat st {};
  return stat(target, &st) == 0 && S_ISREG(st.st_mode);
}

bool SystemIsConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a; a = a->ifa_next)
    if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
  freeifaddrs(list);
  return up;
}

bool Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // xdg-open may wait for the browser, so it is not waited for here; earlier children that
  // have finished are reaped now so that no zombie stays for long.
  static std::mutex lock;
  static std::vector<pid_t> running;
  std::lock_guard<std::mutex> g(lock);
  std::erase_if(running, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  running.push_back(pid);
  return true;
}
}  // namespace open_url
