#include "http_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "http_request.h"
#include "zorbil_tanq_downloader_callback.h"

http_settings& http_client_settings() {
  static http_settings settings;
  return settings;
}

bool is_web_link(const char* text) {
  if (!text) return false;
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (strncasecmp(text, scheme, n) == 0) {
      // A host must follow; control characters and spaces never belong in a link.
      const char* host = text + n;
      if (*host == 0 || *host == '/') return false;
      for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7f) return false;
      return true;
    }
  }
  return false;
}

bool fetch_url_text(const char* url, char* reply, const fetch_options& options, fetch_details* details) {
  if (!reply || !is_web_link(url)) return false;
  try {
    http_limits limits;
    limits.stall_ms = http_client_settings().timeout_ms;
    // Without a budget of its own, a trickling server still ends in bounded time.
    limits.budget_ms = options.budget_ms > 0 ? options.budget_ms : 3 * limits.stall_ms;
    std::string text;
    bool cut = false;
    auto take = [&](const char* data, size_t n) {
      const size_t room = kReplyBufferSize - 1 - text.size();
      text.append(data, std::min(n, room));
      cut = n > room;
      return !cut;
    };
    http_request::tick ask;
    if (options.stop) ask = [&](int64_t, int64_t) { return options.stop(); };
    const http_result r = http_request::Get(url, limits, take, ask, 100);
    if (!r.ok || text.empty()) return false;
    if (details) {
      details->cut = cut;
      details->has_nul = std::memchr(text.data(), 0, text.size()) != nullptr;
    }
    std::memcpy(reply, text.data(), text.size());
    reply[text.size()] = 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool is_partial_file_name(const char* name) {
  const size_t n = name ? std::strlen(name) : 0, k = std::strlen(kPartSuffix);
  return n > k && std::strcmp(name + n - k, kPartSuffix) == 0;
}

std::string download_temp_name(std::string_view target, uint64_t pid, uint64_t n) {
  std::string name(target);
  name += '.';
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(n);
  name += kPartSuffix;
  return name;
}

bool download_temp_target(const char* name, std::string& target) {
  if (!is_partial_file_name(name)) return false;
  std::string_view rest(name);
  rest.remove_suffix(std::strlen(kPartSuffix));
  // Takes a number and the separator before it off the end; at most 19 digits, as a uint64 holds.
  auto take = [&rest](char separator, uint64_t& value) {
    size_t n = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[rest.size() - 1 - n]))) ++n;
    if (n == 0 || n >= 20 || n == rest.size() || rest[rest.size() - 1 - n] != separator) return false;
    value = 0;
    for (char c : rest.substr(rest.size() - n)) value = value * 10 + static_cast<uint64_t>(c - '0');
    rest.remove_suffix(n + 1);
    return true;
  };
  uint64_t pid = 0, count = 0;
  if (!take('-', count) || !take('.', pid) || rest.empty()) return false;
  // Only what the namer itself writes: no leading zeros, nothing else.
  if (download_temp_name(rest, pid, count) != name) return false;
  target.assign(rest);
  return true;
}

bool is_download_temp_name(const char* name) {
  std::string target;
  return download_temp_target(name, target);
}

int stale_part_seconds() { return 12 * std::max(1000, http_client_settings().timeout_ms.load()) / 1000; }

namespace {

// A temporary file beside target_path that no other download uses: the process id and a
// count in its name (download_temp_name's form), created exclusively. -1 when none
// could be made.
int create_temp_file(const char* target_path, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = download_temp_name(target_path, static_cast<uint64_t>(getpid()), counter++);
    if (temp.size() >= static_cast<size_t>(kPathBufferSize)) return -1;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Whether path still names the file that was written through fd.
bool same_file(const struct stat& written, const char* path) {
  struct stat now;
  return lstat(path, &now) == 0 && now.st_dev == written.st_dev && now.st_ino == written.st_ino;
}

}  // namespace

bool download_url_to_file(const char* url, const char* target_path, zorbil_tanq_downloader_callback* callback,
                          int file_number, int file_count, const download_options& options) {
  auto report = [&](bool finished, bool error, int64_t done, int64_t total) {
    return callback ? callback->OnProgress(finished, error, done, total, target_path, file_number, file_count) : false;
  };
  if (!is_web_link(url) || !target_path || !*target_path) {
    report(true, true, 0, 0);
    return false;
  }
  int fd = -1;
  std::string temp;
  try {
    fd = create_temp_file(target_path, temp);
    if (fd < 0) {
      report(true, true, 0, 0);
      return false;
    }
    http_limits limits;
    limits.stall_ms = http_client_settings().timeout_ms;
    limits.budget_ms = options.budget_ms;
    limits.max_bytes = options.max_bytes;
    bool written = true;
    int64_t taken = 0;
    auto take = [&](const char* data, size_t n) {
      // The cap holds for a body without an announced length too.
      taken += static_cast<int64_t>(n);
      if (options.max_bytes > 0 && taken > options.max_bytes) return written = false;
      while (n > 0) {
        const ssize_t k = write(fd, data, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return written = false;
        data += k;
        n -= static_cast<size_t>(k);
      }
      return true;
    };
    bool cancelled = false;
    // The progress report doubles as the cancel question, asked every poll; a cancel ends
    // the transfer at once, whatever the server does.
    auto ask = [&](int64_t done, int64_t total) { return cancelled = report(false, false, done, total); };
    http_result r = http_request::Get(url, limits, take, ask, http_client_settings().poll_ms);
    struct stat file;
    const bool known = fstat(fd, &file) == 0;
    const bool closed = close(fd) == 0;
    fd = -1;
    bool ok = r.ok && !r.sink_ended && written && known && closed && r.received > 0 &&
              (r.total < 0 || r.received == r.total);
    // Only the complete file this download wrote, once it passes its check, takes the
    // target's place.
    if (ok && options.accept && !options.accept(temp.c_str())) ok = false;
    if (ok && (!same_file(file, temp.c_str()) || std::rename(temp.c_str(), target_path) != 0)) ok = false;
    if (!ok && (!known || same_file(file, temp.c_str()))) std::remove(temp.c_str());
    if (cancelled) return false;
    report(true, !ok, r.received, r.total);
    return ok;
  } catch (...) {
    if (fd >= 0) close(fd);
    if (!temp.empty()) std::remove(temp.c_str());
    return false;
  }
}
