#include "vandrilHTTP.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "data_set_check.h"
#include "http_client.h"
#include "service_requests.h"

namespace {
// A name inside the data folder: no folder part, no "..", nothing empty.
bool plain_file_name(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}
}  // namespace

bool vandrilHTTP::DownloadDataFile(const char* url, const char* file_name, zorbil_tanq_downloader_callback* callback,
                                   int file_number, int file_count, const std::function<bool(const char*)>& accept) {
  char path[kPathBufferSize];
  const char* folder = GetDataPath();
  const int n = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", file_name ? file_name : "");
  if (!plain_file_name(file_name) || n < 0 || n >= static_cast<int>(sizeof path)) return false;
  // The data folder may not exist yet (nothing downloaded so far).
  std::error_code ec;
  std::filesystem::create_directories(folder ? folder : "", ec);
  download_options options;
  int data_file = -1;
  for (int k = 0; k < kDataFileCount; ++k)
    if (std::strcmp(file_name, kDataFiles[k].name) == 0) data_file = k;
  if (data_file >= 0) {
    // A wrong body (an error page sent as 200, garbage, half a file, a file larger than any
    // the loader reads) never replaces a file the engine could read: it must pass the
    // loader's checks first.
    const char* product = GetProductCode();
    options.max_bytes = data_file_cap(data_file, folder);
    options.accept = [=](const char* temp) { return downloaded_file_acceptable(temp, data_file, folder, product); };
  } else {
    // The announcement picture, fetched on the host's thread.
    options.budget_ms = kHostThreadBudgetMs;
    options.max_bytes = kMaxPictureBytes;
    options.accept = accept;
  }
  // download_url_to_file removes its own partial file; the file at path stays as it was.
  return download_url_to_file(url, path, callback, file_number, file_count, options);
}

bool vandrilHTTP::SendAnalytics(const char* query) {
  if (!query) return false;
  // Room for the whole query: a long one (device names) is sent, not cut.
  const int size = kUrlBufferSize + static_cast<int>(std::strlen(query));
  auto url = std::make_unique<char[]>(static_cast<size_t>(size));
  if (!build_analytics_request(query, url.get(), size)) return false;
  auto reply = std::make_unique<char[]>(kReplyBufferSize);
  // Sent while the host destroys the plug-in: the host's thread never waits long.
  return fetch_url_text(url.get(), reply.get(), host_thread_fetch());
}
