#include "http_client.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <juce_core/juce_core.h>

#include "http_transfer.h"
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

bool fetch_url_text(const char* url, char* reply) {
  if (!reply || !is_web_link(url)) return false;
  try {
    const int timeout = http_client_settings().timeout_ms;
    int status = 0;
    juce::URL target(juce::String::fromUTF8(url));
    auto in = target.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                           .withConnectionTimeoutMs(timeout > 0 ? timeout : 1)
                                           .withNumRedirectsToFollow(5)
                                           .withStatusCode(&status));
    if (!in || status < 200 || status > 299) return false;
    // Bounded both in bytes and, for a server that trickles, in time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * static_cast<int64_t>(timeout));
    std::string text;
    char piece[512];
    while (text.size() < kReplyBufferSize - 1 && std::chrono::steady_clock::now() < deadline) {
      const int want = static_cast<int>(std::min<size_t>(sizeof piece, kReplyBufferSize - 1 - text.size()));
      const int n = in->read(piece, want);
      if (n <= 0) break;
      text.append(piece, static_cast<size_t>(n));
    }
    if (text.empty()) return false;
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
                          int file_number, int file_count) {
  auto report = [&](bool finished, bool error, int64_t done, int64_t total) {
    return callback ? callback->OnProgress(finished, error, done, total, target_path, file_number, file_count) : false;
  };
  char temp[kPathBufferSize + 8];
  download_temp_path(target_path, temp, sizeof temp);
  if (!is_web_link(url) || !target_path || !*target_path || !temp[0]) {
    report(true, true, 0, 0);
    return false;
  }
  try {
    http_transfer transfer;
    if (!transfer.Start(url, temp, http_client_settings().timeout_ms)) {
      std::remove(temp);
      report(true, true, 0, 0);
      return false;
    }
    for (;;) {
      if (transfer.Ended()) {
        bool ok = !transfer.Failed();
        // Only a complete file takes the target's place.
        if (ok && std::rename(temp, target_path) != 0) ok = false;
        if (!ok) std::remove(temp);
        report(true, !ok, transfer.Downloaded(), transfer.Total());
        return ok;
      }
      if (report(false, false, transfer.Downloaded(), transfer.Total())) {
        transfer.Cancel();
        transfer.WaitEnd(INT32_MAX);
        std::remove(temp);
        return false;
      }
      transfer.WaitEnd(http_client_settings().poll_ms);
    }
  } catch (...) {
    std::remove(temp);
    return false;
  }
}
