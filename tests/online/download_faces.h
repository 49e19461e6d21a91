/*
 * Gives the download panel the plug-in side it calls into, answering the HTTP queries with fixed
 * codes and a folder chosen at construction. Every control and global callback reads or writes the
 * one process_download_state() object, so all instances share its first-use flag, status, message
 * and stop request. Each finished download only bumps a counter.
 */
#pragma once
// What the download panel needs of a plug-in, without one: the engine's product codes and data
// folder, the finished hook (counted), and the process-wide download state.
#include <atomic>
#include <string>

#include "IvandrilDownloadControlCallback.h"
#include "IvandrilGlobalDownloadCallback.h"
#include "download_state.h"
#include "vandrilHTTP.h"

class download_faces : public vandrilHTTP,
                       public IvandrilDownloadControlCallback,
                       public IvandrilGlobalDownloadCallback {
 public:
  explicit download_faces(std::string data_folder) : folder(std::move(data_folder)) {}

  const char* GetProductCode() override { return "ztva"; }
  const char* GetDownloadProductCode() override { return "ztvaq"; }
  int GetVersion() override { return 0x10500; }
  // The pointer stays valid only while this object lives and folder is not reassigned.
  const char* GetDataPath() override { return folder.c_str(); }
  const char* GetDataFileBaseName() override { return "Instrument"; }
  void ReloadInstrument(bool) override {}
  void OnDownloadFinished() override { ++finished; }

  // The value here is the shared first_use flag, which SetValue also writes.
  bool GetValue() override { return process_download_state().first_use; }
  int GetStatus() override { return process_download_state().status; }
  const char* GetMessage() override { return process_download_state().message; }
  bool IsStopRequested() override { return process_download_state().stop_requested; }
  void SetValue(bool v) override { process_download_state().first_use = v; }
  // Status and message go through the state's setters, while the two flags are written directly.
  void SetStatus(int s) override { process_download_state().SetStatus(s); }
  void SetMessage(const char* t) override { process_download_state().SetMessage(t); }
  void SetStopRequested(bool s) override { process_download_state().stop_requested = s; }

  std::string folder;
  // Atomic, so reading the count while another thread increments it is not a data race.
  std::atomic<int> finished{0};
};
