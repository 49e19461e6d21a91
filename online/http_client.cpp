#include "http_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

void download_temp_path(const char* target_path, char* out, int size) {
  if (size <= 0) return;
  int n = std::snprintf(out, static_cast<size_t>(size), "%s.part", target_path ? target_path : "");
  if (n < 0 || n >= size) out[0] = 0;
}

bool download_url_to_file(const char* url, const char* target_path, zorbil_tanq_downloader_callback* callback,
                          int file_number, int file_count, const download_options& options) {
  auto report = [&](bool finished, bool error, int64_t done, int64_t total) {
    return callback ? callback->OnProgress(finished, error, done, total, target_path, file_number, file_count) : false;
  };
  char temp[kPathBufferSize + 8];
  download_temp_path(target_path, temp, sizeof temp);
  if (!is_web_link(url) || !target_path || !*target_path || !temp[0]) {
    report(true, true, 0, 0);
    return false;
  }
  int fd = -1;
  try {
    // A fresh file of our own: whatever sat at the temporary name (a stale part, a FIFO) goes.
    unlink(temp);
    fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
    const bool closed = close(fd) == 0;
    fd = -1;
    bool ok = r.ok && !r.sink_ended && written && closed && r.received > 0 &&
              (r.total < 0 || r.received == r.total);
    // Only a complete file that passes its check takes the target's place.
    if (ok && options.accept && !options.accept(temp)) ok = false;
    if (ok && std::rename(temp, target_path) != 0) ok = false;
    if (!ok) std::remove(temp);
    if (cancelled) return false;
    report(true, !ok, r.received, r.total);
    return ok;
  } catch (...) {
    if (fd >= 0) close(fd);
    std::remove(temp);
    return false;
  }
}
