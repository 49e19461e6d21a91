// Machine facts from uname, /proc and /sys. Every file is read line by line with a bound.
#include "machine_facts.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each scan stops after this many lines, so a very long file cannot keep it reading without end.
constexpr int kMaxLines = 4096;

// Calls take(line) for each line (cut to the buffer) until it returns true.
template <typename F>
bool scan_lines(const std::string& path, F take) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[512];
  bool found = false;
  // Stops at the line cap, at the first line take accepts, or at end of file. A line longer than
  // 511 characters arrives in pieces, and each piece is passed as a line of its own.
  for (int n = 0; n < kMaxLines && !found && std::fgets(line, sizeof line, f); ++n) {
    line[std::strcspn(line, "\n")] = 0;
    found = take(line);
  }
  std::fclose(f);
  return found;
}

// Skips leading blanks and needs at least one digit. strtoull stops at the first non-digit, so
// "3400.000" gives 3400. An out-of-range number fails and leaves value untouched.
bool read_u64(const char* text, uint64_t& value) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0) return false;
  value = v;
  return true;
}

std::string trim(std::string s) {
  const char* blanks = " \t";
  s.erase(0, s.find_first_not_of(blanks));
  // On an all-blank string the first erase empties it, and npos + 1 wraps to 0, so this erase does
  // nothing.
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// Block devices that are no disk of their own.
bool is_virtual_block(const char* name) {
  for (const char* prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

bool system_machine_facts::OSVersion(std::string& text) {
  utsname u {};
  if (uname(&u) != 0) return false;
  text = std::string(u.sysname) + " " + u.release;
  return true;
}

bool system_machine_facts::OutputDevices(std::vector<std::string>& names) {
  // Lines such as " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"; the name follows " - ".
  std::vector<std::string> found;
  // Opens the file once only to tell a missing file (false) from one that lists no cards (true
  // with an empty list).
  const bool opened = [&] {
    FILE* f = std::fopen((root + "/proc/asound/cards").c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
  }();
  if (!opened) return false;
  scan_lines(root + "/proc/asound/cards", [&](const char* line) {
    const char* bracket = std::strstr(line, "]:");
    // Only card lines start with a blank and hold "]:". The list stops at 64 names. Returning
    // false keeps the scan going to the end.
    if (!bracket || line[0] != ' ' || found.size() >= 64) return false;
    const char* dash = std::strstr(bracket, " - ");
    // Without " - " the whole text after "]:" is taken as the name.
    std::string name = trim(dash ? dash + 3 : bracket + 2);
    if (!name.empty()) found.push_back(name);
    return false;
  });
  // The caller's list is replaced only here, after the file opened.
  names = std::move(found);
  return true;
}

bool system_machine_facts::CPUClockMHz(uint64_t& mhz) {
  uint64_t khz = 0;
  // The value is in kilohertz, so 3400000 gives 3400 MHz. Below 1000, or when unreadable,
  // /proc/cpuinfo is used instead.
  if (scan_lines(root + "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq",
                 [&](const char* line) { return read_u64(line, khz); }) &&
      khz >= 1000) {
    mhz = khz / 1000;
    return true;
  }
  return scan_lines(root + "/proc/cpuinfo", [&](const char* line) {
    if (std::strncmp(line, "cpu MHz", 7) != 0) return false;
    const char* colon = std::strchr(line, ':');
    // The first "cpu MHz" line wins, and its fraction is dropped, so "cpu MHz : 2399.998" gives
    // 2399.
    return colon && read_u64(colon + 1, mhz);
  });
}

bool system_machine_facts::MemoryKB(uint64_t& kb) {
  return scan_lines(root + "/proc/meminfo", [&](const char* line) {
    // The value is in kB, as in "MemTotal: 16318480 kB", and is read from the digits after the
    // label.
    return std::strncmp(line, "MemTotal:", 9) == 0 && read_u64(line + 9, kb);
  });
}

bool system_machine_facts::DiskBytes(uint64_t& bytes) {
  DIR* dir = opendir((root + "/sys/block").c_str());
  if (!dir) return false;
  std::vector<std::string> disks;
  while (dirent* e = readdir(dir)) {
    // Skips dot entries and virtual devices, and stops after 256 names.
    if (e->d_name[0] == '.' || is_virtual_block(e->d_name)) continue;
    disks.push_back(e->d_name);
    if (disks.size() >= 256) break;
  }
  closedir(dir);
  // Sorting by name picks the same "first disk" on every call (nvme0n1 before sda), whatever order
  // the directory lists.
  std::sort(disks.begin(), disks.end());
  for (const std::string& disk : disks) {
    uint64_t sectors = 0;
    if (!scan_lines(root + "/sys/block/" + disk + "/size", [&](const char* line) { return read_u64(line, sectors); }))
      continue;
    // The kernel counts 512-byte sectors whatever the disk's own sector size.
    if (sectors == 0 || sectors > UINT64_MAX / 512) continue;
    // For example, 1953525168 sectors give 1000204886016 bytes. Disks whose size is unreadable,
    // zero or would overflow fall through to the next name.
    bytes = sectors * 512;
    return true;
  }
  return false;
}

machine_facts& process_machine_facts() {
  // Built on the first call with the real root; C++ makes this initialisation thread-safe.
  static system_machine_facts facts;
  return facts;
}
