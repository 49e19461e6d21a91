#pragma once
// One GET request over libcurl, run on the calling thread, that never holds it longer than
// its limits allow: a stall time-out, an optional total budget, an optional size cap, and a
// stop question asked several times a second. Redirects go to http or https only, 5 at most.
#include <cstddef>
#include <cstdint>
#include <functional>

struct http_limits {
  int stall_ms = 10000;    // no connection, or under 100 bytes a second, for this long
  int budget_ms = 0;       // the whole request, connect included; 0: no total
  int64_t max_bytes = 0;   // a larger body fails; 0: no cap
};

struct http_result {
  bool ok = false;         // a 2xx reply whose body ended cleanly (or that the sink ended)
  bool sink_ended = false; // the sink took no more: the body was longer than it wanted
  int64_t received = 0;    // body bytes passed to the sink
  int64_t total = -1;      // the announced length; -1 when none came (yet)
};

class http_request {
 public:
  // Takes body bytes; false ends the request (ok stays true: the caller's bound was met).
  using sink = std::function<bool(const char* data, std::size_t n)>;
  // Asked every tick_ms with bytes so far and the total; true abandons the request.
  using tick = std::function<bool(int64_t received, int64_t total)>;

  // GETs url (an absolute http(s) link), sent as request_address escapes it. Whatever the
  // name lookup takes, the request ends within its budget and when stop says so.
  static http_result Get(const char* url, const http_limits& limits, const sink& body, const tick& stop,
                         int tick_ms);
};
