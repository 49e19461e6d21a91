#pragma once

// Access to the process-wide download state. Status: 0 idle, 1 data missing,
// 2 download requested, 3 downloading, 4 download failed.
class IvandrilGlobalDownloadCallback {
 public:
  enum { kIdle = 0, kDataMissing = 1, kRequested = 2, kDownloading = 3, kFailed = 4 };
  virtual ~IvandrilGlobalDownloadCallback() = default;
  virtual bool GetValue() = 0;
  virtual int GetStatus() = 0;
  virtual const char* GetMessage() = 0;
  virtual bool IsStopRequested() = 0;
  virtual void SetValue(bool first_use) = 0;
  virtual void SetStatus(int status) = 0;
  virtual void SetMessage(const char* text) = 0;
  virtual void SetStopRequested(bool stop) = 0;
};
