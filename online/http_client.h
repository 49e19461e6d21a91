#pragma once
// The two calls all network traffic goes through, over juce::URL. Both block the calling
// thread, keep no state between calls and may run on several threads at once.
#include <atomic>

class zorbil_tanq_downloader_callback;

constexpr int kReplyBufferSize = 10000;
constexpr int kUrlBufferSize = 10000;
constexpr int kPathBufferSize = 2048;

// Every request gives up when it cannot connect, or when the server sends next to nothing
// (under 100 bytes a second), for this long; the download polls its transfer this often.
// Process-wide; tests shorten them.
struct http_settings {
  std::atomic<int> timeout_ms{10000};
  std::atomic<int> poll_ms{500};
};
http_settings& http_client_settings();

// True for an absolute http:// or https:// link (scheme in any case) with a host.
bool is_web_link(const char* text);

// GETs url and copies a non-empty reply (at most 9999 bytes and a NUL) into reply, which
// holds kReplyBufferSize bytes. False, with reply untouched, for no reply, an empty one, a
// status other than 2xx, a link that is not http(s), or a time-out.
bool fetch_url_text(const char* url, char* reply);

// Downloads url into target_path, reporting to callback (may be null) every poll; a true
// answer cancels. The bytes go to a temporary file beside the target that replaces it only
// once complete, so a failed, refused or cancelled download leaves what was there. A status
// other than 2xx, an empty body or a body shorter than its announced length fail.
bool download_url_to_file(const char* url, const char* target_path, zorbil_tanq_downloader_callback* callback,
                          int file_number, int file_count);

// The temporary name a download writes to before it replaces target_path.
void download_temp_path(const char* target_path, char* out, int size);
