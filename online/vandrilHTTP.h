#pragma once
#include <functional>

class zorbil_tanq_downloader_callback;

// Primary base of the engine: the product and data-folder operations of the engine
// interface, and the web-service client.
class vandrilHTTP {
 public:
  static constexpr int kIdSize = 2048;
  virtual ~vandrilHTTP() = default;

  virtual const char* GetProductCode() = 0;
  virtual const char* GetDownloadProductCode() = 0;
  virtual int GetVersion() = 0;
  virtual const char* GetDataPath() = 0;  // ends with '/'
  virtual const char* GetDataFileBaseName() = 0;
  virtual void ReloadInstrument(bool load_samples) = 0;

  // Downloads url into the data folder as file_name. On failure the file keeps what it had
  // (the partial download is removed). file_name is a plain name, never a path. A data file
  // must pass the loader's checks; any other file passes accept (given its temporary path)
  // when one is set.
  bool DownloadDataFile(const char* url, const char* file_name, zorbil_tanq_downloader_callback* callback,
                        int file_number, int file_count, const std::function<bool(const char*)>& accept = {});
  // Sends the usage-statistics query. False when it was not delivered.
  bool SendAnalytics(const char* query);
  // Asks the versions page for a newer version (buffers of 100, 100, 1000, 1000 and 1000
  // bytes, zeroed by the caller): 0 a newer version exists, 8 none, 3 the check failed.
  int CheckForUpdate(char* current_version, char* new_version, char* update_link, char* image_link,
                     char* announcement_link);

  // The installation identifier the usage statistics send; empty until known.
  char id[kIdSize] = {};
};
