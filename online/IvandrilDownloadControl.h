#pragma once
// The download panel over the whole editor: offers the instrument-data download while the
// data is missing, shows the progress of the download that some instance of the process
// runs, and after a failure offers a retry, the standalone program and the maker's site.
// Its state is the process-wide download state, so every open editor shows the same.
#include <atomic>
#include <functional>
#include <cstdint>

#include "IBitmapControl.h"
#include "http_client.h"
#include "zorbil_tanq_downloader_callback.h"

class IvandrilGlobalDownloadCallback;
class IvandrilDownloadControlCallback;
class vandrilHTTP;

class IvandrilDownloadControl : public IBitmapControl, public zorbil_tanq_downloader_callback {
 public:
  // x and y are not used: the panel lies at 0,0 with the offer bitmap's size. text is copied;
  // null gives the kit's default style. Without a plug-in, callback and global are null: the
  // panel then draws nothing and ignores every click.
  IvandrilDownloadControl(IPlugBase* plug, IvandrilDownloadControlCallback* callback, vandrilHTTP* engine, int x,
                          int y, const IBitmap& offer, const IBitmap& progress, const IBitmap& failed,
                          const IText* text, IvandrilGlobalDownloadCallback* global);

  void ShowDataMissing();
  void SetIdle();
  // Asks for a redraw only when the process-wide status or message differs from what the panel
  // shows: another instance's download moves on without telling this one.
  void FollowGlobalState();
  // Opens folder + name for reading.
  bool DataFileExists(const char* name);
  // All nine files there, and the eight instrument files with headers the engine accepts.
  bool IsDataPresent();
  // Sends the product request with operation ("STARTED" or "FINISHED"); true when answered.
  bool RequestProduct(const char* operation);
  // Asks the service for the link of index and downloads it as file file_number of 9.
  // Only http and https links are followed.
  bool DownloadFile(const char* index, int file_number, const char* file_name);
  // The same, reporting to progress (which may forward to this panel) instead.
  bool DownloadFile(const char* index, int file_number, const char* file_name,
                    zorbil_tanq_downloader_callback* progress);
  void FinishDownload();
  // Asked several times a second during the panel's product and link requests; true abandons
  // the request (the worker sets it so that closing the plug-in never waits for a silent
  // service). Set and used on the worker's thread.
  void SetRequestStop(std::function<bool()> stop);

  // zorbil_tanq_downloader_callback: shows the progress; true cancels.
  bool OnProgress(bool finished, bool error, int64_t downloaded, int64_t total, const char* path, int file_number,
                  int file_count) override;

  void OnMouseDown(int x, int y, IMouseMod* pMod) override {}
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override {}
  void OnMouseDblClick(int x, int y, IMouseMod* pMod) override {}
  void OnMouseWheel(int x, int y, IMouseMod* pMod, int d) override {}
  void OnMouseOver(int x, int y, IMouseMod* pMod) override {}
  bool OnKeyDown(int x, int y, int key) override { return false; }
  bool Draw(IGraphics* pGraphics) override;
  // Takes every click while it shows anything.
  bool IsHit(int x, int y) override;
  // Any thread may ask for a redraw (the worker does); the editor's timer draws.
  void SetDirty(bool pushParamToPlug = true) override { mChanged.store(true); }
  bool IsDirty() override { return mChanged.load(); }
  void SetClean() override;

  IvandrilGlobalDownloadCallback* GetGlobalCallback() const { return mGlobal; }
  IvandrilDownloadControlCallback* GetDownloadCallback() const { return mCallback; }
  // The standalone program in the program-files folder ($XDG_DATA_HOME, else ~/.local/share).
  static bool ProgramPath(char* out, int size);

 private:
  IvandrilGlobalDownloadCallback* mGlobal;
  IvandrilDownloadControlCallback* mCallback;
  vandrilHTTP* mEngine;
  IBitmap mOffer, mProgress, mFailed;
  IText mText;
  std::atomic<bool> mChanged{true};
  std::function<bool()> mRequestStop;

  fetch_options StopQuestion() const;
  // The status and message hash the last Draw used (editor thread), and what the whole panel
  // shows: taken over when the editor has redrawn the panel's whole rectangle and cleans it (a
  // Draw clipped to another control's region shows only part of the panel).
  int mDrawnStatus = -1;
  uint64_t mDrawnMessage = 0;
  std::atomic<int> mShownStatus{-1};
  std::atomic<uint64_t> mShownMessage{0};
};
