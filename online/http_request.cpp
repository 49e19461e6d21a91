#include "http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "request_address.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct transfer {
  const http_request::sink* body;
  CURL* easy;
  http_result* result;
  bool status_checked = false;
  bool refused = false;  // a status other than 2xx: its body is not the caller's
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  const size_t n = size * count;
  if (!t->status_checked) {
    t->status_checked = true;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      t->result->total = static_cast<int64_t>(length);
    if (status < 200 || status > 299) t->refused = true;
  }
  if (t->refused) return 0;
  if (!(*t->body)(data, n)) {
    t->result->sink_ended = true;
    return 0;
  }
  t->result->received += static_cast<int64_t>(n);
  return n;
}

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Every limit and the body sink on the easy handle; false when libcurl refuses one.
bool set_up(CURL* easy, const std::string& address, const http_limits& limits, transfer& t) {
  const long stall_ms = std::max(1, limits.stall_ms);
  const std::string agent = std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version;
  bool set = curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, stall_ms) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (stall_ms + 999) / 1000) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &write_body) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  if (set && limits.budget_ms > 0)
    set = curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.budget_ms)) == CURLE_OK;
  if (set && limits.max_bytes > 0)
    set = curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes)) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075700
  // A name lookup still running when the request ends is left to finish on its own thread:
  // otherwise ending the request waits for the resolver, however long it takes.
  if (set) set = curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
#endif
  return set;
}

// Runs the transfer until it ends, the budget is spent or stop says so. True when it ended
// on its own (its outcome is then in the multi handle).
bool run_to_end(CURLM* multi, const http_limits& limits, const http_request::tick& stop, int tick_ms,
                const http_result& result, clock_type::time_point started) {
  const auto deadline = started + std::chrono::milliseconds(limits.budget_ms > 0 ? limits.budget_ms : 0);
  const auto tick_every = std::chrono::milliseconds(std::max(1, tick_ms));
  auto next_tick = started;
  int running = 1;
  for (;;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
    if (running == 0) return true;
    const auto now = clock_type::now();
    if (limits.budget_ms > 0 && now >= deadline) return false;
    if (stop && now >= next_tick) {
      if (stop(result.received, result.total)) return false;
      next_tick = now + tick_every;
    }
    // Short waits: the stop question and the budget are looked at between them.
    auto wait = std::chrono::milliseconds(100);
    if (stop) wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now));
    if (limits.budget_ms > 0) wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<int64_t>(1, wait.count())), nullptr);
  }
}

// The outcome of a transfer that ended on its own: ok for a clean 2xx body.
void read_outcome(CURLM* multi, CURL* easy, const transfer& t, http_result& result) {
  CURLcode code = CURLE_FAILED_INIT;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left))
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) code = msg->data.result;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    result.total = static_cast<int64_t>(length);
  const bool clean = code == CURLE_OK || (code == CURLE_WRITE_ERROR && result.sink_ended);
  result.ok = clean && !t.refused && status >= 200 && status <= 299;
}

}  // namespace

http_result http_request::Get(const char* url, const http_limits& limits, const sink& body, const tick& stop,
                              int tick_ms) {
  http_result result;
  if (!url || !*url) return result;
  init_once();
  const auto started = clock_type::now();
  const std::string address = request_address(url);
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (easy && multi) {
    transfer t{&body, easy, &result};
    if (set_up(easy, address, limits, t) && curl_multi_add_handle(multi, easy) == CURLM_OK) {
      if (run_to_end(multi, limits, stop, tick_ms, result, started)) read_outcome(multi, easy, t, result);
      curl_multi_remove_handle(multi, easy);
    }
  }
  if (easy) curl_easy_cleanup(easy);
  if (multi) curl_multi_cleanup(multi);
  return result;
}
