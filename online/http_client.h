#pragma once
// The two calls all network traffic goes through (over http_request: libcurl, with links
// escaped byte by byte). Both block the calling thread, keep no state between calls and may
// run on several threads at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class zorbil_tanq_downloader_callback;

constexpr int kReplyBufferSize = 10000;
constexpr int kUrlBufferSize = 10000;
constexpr int kPathBufferSize = 2048;

// Every request gives up when it cannot connect, or when the server sends next to nothing
// (under 100 bytes a second), for this long; the download reports its progress this often.
// Process-wide; tests shorten them.
struct http_settings {
  std::atomic<int> timeout_ms{10000};
  std::atomic<int> poll_ms{500};
};
http_settings& http_client_settings();

// A download's temporary file is "<target>.<process>-<n>.part": its own in every process.
constexpr const char* kPartSuffix = ".part";
bool is_partial_file_name(const char* name);
// The temporary that process pid's n-th download to target (a path or a bare name) writes.
std::string download_temp_name(std::string_view target, uint64_t pid, uint64_t n);
// The target whose download writes a temporary of exactly the name given (without its folder),
// as download_temp_name makes it; false for any other name.
bool download_temp_target(const char* name, std::string& target);
// Whether name (without its folder) is such a download's temporary, whatever its target.
bool is_download_temp_name(const char* name);
// A live download writes to its temporary at least once per stall time-out, or gives up: one
// untouched for many of them belongs to no live download.
int stale_part_seconds();

// What a request made on the host's thread may take in all (connect, send, reply): the
// update check, its picture and the statistics at destruction.
constexpr int kHostThreadBudgetMs = 2000;
// No announcement picture comes near this; a larger one is abandoned.
constexpr int64_t kMaxPictureBytes = 2 * 1024 * 1024;

// True for an absolute http:// or https:// link (scheme in any case) with a host.
bool is_web_link(const char* text);

// How a text reply came: cut at the 9999-byte bound, or holding a NUL byte.
struct fetch_details {
  bool cut = false;
  bool has_nul = false;
};

// A fetch's limits beyond the usual time-outs: a total budget (0: three stall time-outs) and
// a question asked several times a second, whose true answer abandons the request.
struct fetch_options {
  int budget_ms = 0;
  std::function<bool()> stop;
};

// The limits of a request made on the host's thread: the 2 s budget.
inline fetch_options host_thread_fetch() {
  fetch_options options;
  options.budget_ms = kHostThreadBudgetMs;
  return options;
}

// GETs url and copies a non-empty reply (at most 9999 bytes and a NUL) into reply, which
// holds kReplyBufferSize bytes. A longer reply is cut to its first 9999 bytes and still gives
// true, with details->cut set: a caller that needs the whole reply refuses it. False, with
// reply untouched, for no reply, an empty one, a status other than 2xx, a link that is not
// http(s), a reply the server ended before its announced length or broke off, a time-out,
// the budget spent, or a stop.
bool fetch_url_text(const char* url, char* reply, const fetch_options& options = {}, fetch_details* details = nullptr);

// Limits of one download beyond the usual time-outs; the check, when set, decides whether
// the complete file may replace the target (it gets the temporary file's path).
struct download_options {
  int budget_ms = 0;
  int64_t max_bytes = 0;
  std::function<bool(const char* temp_path)> accept;
};

// Downloads url into target_path, reporting to callback (may be null) every poll; a true
// answer cancels. The bytes go to a temporary file of this download's own beside the target,
// which replaces it only once complete (and accepted), so a failed, refused or cancelled
// download leaves what was there, and downloads in other processes never touch it. A status
// other than 2xx, an empty body, a body shorter than its announced length, or an announced
// length over max_bytes (refused before any byte is written) fail.
bool download_url_to_file(const char* url, const char* target_path, zorbil_tanq_downloader_callback* callback,
                          int file_number, int file_count, const download_options& options = {});
