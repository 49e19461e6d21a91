// The versions page's reply grammar and the update check over the web-service client.
#include "update_check.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "http_client.h"
#include "service_requests.h"
#include "vandrilHTTP.h"
#include "vandril_sites.h"

namespace update_check {
namespace {

// Decimal number of [begin, end): leading blanks and a sign, then digits up to the first
// other byte; no digits give 0. Saturates instead of overflowing; at most 99 bytes are read.
int64_t read_number(const char* begin, const char* end) {
  if (!begin || !end || end <= begin) return 0;
  if (end - begin > 99) end = begin + 99;
  const char* p = begin;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t(1) << 40;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > kLimit) value = kLimit;
  }
  return negative ? -value : value;
}

// Copies [begin, end) into out of capacity bytes, cut to fit.
void copy_span(const char* begin, const char* end, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  size_t n = end > begin ? static_cast<size_t>(end - begin) : 0;
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, begin, n);
  out[n] = 0;
}

void version_text(int64_t version, char* out) {
  std::snprintf(out, kVersionTextSize, "v%d.%d.%d", int((version >> 16) & 0xFF), int((version >> 8) & 0xFF),
                int(version & 0xFF));
}

}  // namespace

int ParseReply(const char* reply, const char* product_code, int built_in_version, char* current_version,
               char* new_version, char* update_link, char* image_link, char* announcement_link) {
  if (!reply || !product_code || !*product_code || !std::strstr(reply, kBanner)) return kCheckFailed;
  const char* entry = std::strstr(reply, product_code);
  if (!entry) return kCheckFailed;
  const char* eq = std::strchr(entry, '=');
  if (!eq) return kCheckFailed;
  const char* dot1 = std::strchr(eq, '.');
  if (!dot1) return kCheckFailed;
  const char* dot2 = std::strchr(dot1 + 1, '.');
  if (!dot2) return kCheckFailed;
  const char* eq2 = std::strchr(dot2, '=');
  if (!eq2) return kCheckFailed;
  const char* close = std::strchr(eq2, ')');
  if (!close) return kCheckFailed;

  // The byte right after '=' (the 'v') is skipped.
  const int64_t major = read_number(eq + 2, dot1);
  const int64_t minor = read_number(dot1 + 1, dot2);
  const int64_t patch = read_number(dot2 + 1, eq2);
  const int64_t remote = major * 65536 + minor * 256 + patch;
  if (remote < 0 || remote > 0xFFFFFF) return kCheckFailed;

  version_text(built_in_version, current_version);
  version_text(remote, new_version);
  std::snprintf(update_link, kLinkSize, "%s", vandril_sites::kDownloadsPage);

  if (const char* image = std::strstr(close, "image=")) {
    image += 6;
    if (const char* image_end = std::strchr(image, ')')) {
      copy_span(image, image_end, image_link, kLinkSize);
      if (const char* url = std::strstr(image_end, "url=")) {
        url += 4;
        if (const char* url_end = std::strchr(url, ')')) copy_span(url, url_end, announcement_link, kLinkSize);
      }
    }
  }
  return remote > built_in_version ? kNewerVersion : kNoNewerVersion;
}

bool AnnouncementFileName(const char* image_link, char* name, size_t capacity) {
  if (name && capacity) name[0] = 0;
  if (!image_link || !name || capacity == 0) return false;
  const char* slash = std::strrchr(image_link, '/');
  const char* segment = slash ? slash + 1 : image_link;
  const size_t n = std::strlen(segment);
  if (n <= 4 || n >= capacity || std::strcmp(segment + n - 4, ".png") != 0) return false;
  for (const char* c = segment; *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (!(std::isalnum(u) || u == '.' || u == '-' || u == '_') || u >= 0x80) return false;
  }
  std::memcpy(name, segment, n + 1);
  return true;
}

}  // namespace update_check

// ---- the check itself ----

int vandrilHTTP::CheckForUpdate(char* current_version, char* new_version, char* update_link, char* image_link,
                                char* announcement_link) {
  char url[kUrlBufferSize];
  if (!build_page_url(kVersionsPage, url, sizeof url)) return update_check::kCheckFailed;
  // The reply is read with its bound (9999 bytes and a NUL), never whole.
  auto reply = std::make_unique<char[]>(kReplyBufferSize);
  reply[0] = 0;
  // Asked while the host constructs the plug-in: a silent server costs it 2 s at most.
  if (!fetch_url_text(url, reply.get(), host_thread_fetch())) return update_check::kCheckFailed;
  return update_check::ParseReply(reply.get(), GetProductCode(), GetVersion(), current_version, new_version,
                                  update_link, image_link, announcement_link);
}
