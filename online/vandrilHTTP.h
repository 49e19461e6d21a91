#pragma once

// Primary base of the engine: the product and data-folder operations of the engine
// interface, and the web-service client.
class vandrilHTTP {
 public:
  virtual ~vandrilHTTP() = default;

  virtual const char* GetProductCode() = 0;
  virtual const char* GetDownloadProductCode() = 0;
  virtual int GetVersion() = 0;
  virtual const char* GetDataPath() = 0;  // ends with '/'
  virtual const char* GetDataFileBaseName() = 0;
  virtual void ReloadInstrument(bool load_samples) = 0;

  // Sends the usage-statistics query. False when it was not delivered.
  bool SendAnalytics(const char* query);
};
