/*
 * Composes the service's request URLs. The base address comes from VARNIX_SERVICE_URL or the
 * built-in one and is given a trailing '/'. A page name follows, and for product and link requests
 * the query is first built in a 1024-byte scratch buffer. Every snprintf result goes through fits,
 * so any output that would be cut makes the builder return false.
 */
#include "service_requests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr const char* kMakerService = "https://www.zorbiltanq.example/";

// snprintf returns the length it wanted, not counting the NUL: with size 10, ten characters give n
// 10, which did not fit.
bool fits(int n, int size) { return n >= 0 && n < size; }
}  // namespace

const char* service_base_url(char* out, int size) {
  // In this case the empty literal is returned, not out. On overflow below, out is emptied
  // instead, and the builders detect that through base[0].
  if (!out || size <= 0) return "";
  const char* env = std::getenv("VARNIX_SERVICE_URL");
  const char* base = env && *env ? env : kMakerService;
  const size_t len = std::strlen(base);
  const char* slash = len > 0 && base[len - 1] == '/' ? "" : "/";
  if (!fits(std::snprintf(out, static_cast<size_t>(size), "%s%s", base, slash), size)) out[0] = 0;
  return out;
}

bool build_page_url(const char* page, char* out, int size) {
  if (!page || !out || size <= 0) return false;
  char base[2048];
  service_base_url(base, sizeof base);
  if (!base[0]) return false;
  return fits(std::snprintf(out, static_cast<size_t>(size), "%s%s", base, page), size);
}

bool build_product_request(const char* operation, const char* product, int date, char* out, int size) {
  if (!operation || !product || !out || size <= 0) return false;
  char query[1024];
  if (!fits(std::snprintf(query, sizeof query, "%s?secret=%s&operation=%s&product=%s&version=%s&date=%d",
                          kProductPage, kProductRequestToken, operation, product, kProductRequestVersion, date),
            sizeof query))
    return false;
  return build_page_url(query, out, size);
}

bool build_link_request(const char* product, const char* index, int date, char* out, int size) {
  if (!product || !index || !out || size <= 0) return false;
  char query[1024];
  if (!fits(std::snprintf(query, sizeof query, "%s?secret=%s&product=%s&version=%s&idx=%s&date=%d", kLinkPage,
                          kLinkRequestToken, product, kDataVersion, index, date),
            sizeof query))
    return false;
  return build_page_url(query, out, size);
}

bool build_analytics_request(const char* query, char* out, int size) {
  if (!query || !out || size <= 0) return false;
  char base[2048];
  service_base_url(base, sizeof base);
  if (!base[0]) return false;
  return fits(std::snprintf(out, static_cast<size_t>(size), "%s%s?%s", base, kAnalyticsPage, query), size);
}

int product_request_date() { return std::rand() % 10000; }

int link_request_date() {
  // Because the generator is seeded with the current time in seconds, the draw (0..9999) depends
  // only on that second.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand() % 10000;
}
