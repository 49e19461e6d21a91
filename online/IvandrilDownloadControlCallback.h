#pragma once

// What the download panel needs of the plug-in.
class IvandrilDownloadControlCallback {
 public:
  virtual ~IvandrilDownloadControlCallback() = default;
  virtual void OnDownloadFinished() = 0;
  virtual const char* GetDataPath() = 0;
};
