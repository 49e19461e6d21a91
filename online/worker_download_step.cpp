// The worker's download step: the instrument-data download sequence of this instance, and
// picking up data that another instance has downloaded.
#include "IvandrilDownloadControl.h"
#include "IvandrilDownloadControlCallback.h"
#include "IvandrilGlobalDownloadCallback.h"
#include "clock.h"
#include "data_set_check.h"
#include "download_state.h"
#include "thread_peek_meter.h"

namespace {
using G = IvandrilGlobalDownloadCallback;

// The panel shows the progress and passes on the user's cancel; a worker that is being
// stopped (its plug-in is going away) cancels too, so the host never waits for the rest of a
// long download.
class worker_progress : public zorbil_tanq_downloader_callback {
 public:
  worker_progress(IvandrilDownloadControl& panel, const thread_base& worker) : panel(panel), worker(worker) {}
  bool OnProgress(bool finished, bool error, int64_t downloaded, int64_t total, const char* path, int file_number,
                  int file_count) override {
    const bool cancel = panel.OnProgress(finished, error, downloaded, total, path, file_number, file_count);
    return cancel || worker.StopRequested();
  }

 private:
  IvandrilDownloadControl& panel;
  const thread_base& worker;
};

// The data is in the folder: every instance that waits for it loads it.
void load_downloaded_data(IvandrilDownloadControl& panel, G& global) {
  global.SetMessage("loading sample data into memory ...");
  panel.SetDirty(true);
  panel.FinishDownload();
  panel.SetIdle();
}
}  // namespace

void thread_peek_meter::DownloadStep() {
  IvandrilDownloadControl* panel = download_control;
  if (!panel) return;
  G* global = panel->GetGlobalCallback();
  if (!global) return;

  if (global->GetStatus() == G::kRequested) {
    if (panel->IsDataPresent()) {
      reload_pending = false;
      load_downloaded_data(*panel, *global);
    } else if (process_download_state().TakeRequest()) {
      // Of several instances, only the one that took the request downloads.
      own_download_running = true;
      // The product and link requests end too once this plug-in is going away.
      panel->SetRequestStop([this] { return StopRequested(); });
      sleep_ms(download_pause_settings().start_ms.load());
      // The temporaries of an earlier download killed with its program go first; those of a
      // download another process runs stay.
      if (IvandrilDownloadControlCallback* folder = panel->GetDownloadCallback())
        remove_stale_partial_files(folder->GetDataPath());
      panel->RequestProduct("STARTED");
      // The nine files in order, up to the first that fails; a cancel (the status leaves
      // "downloading") also counts when it came as a file completed.
      worker_progress progress(*panel, *this);
      bool complete = true;
      for (int k = 0; k < kDataFileCount && complete; ++k)
        complete = global->GetStatus() == G::kDownloading && !StopRequested() &&
                   panel->DownloadFile(kDataFiles[k].index, k + 1, kDataFiles[k].name, &progress);
      complete = complete && global->GetStatus() == G::kDownloading;
      panel->SetRequestStop(nullptr);
      if (complete) {
        panel->RequestProduct("FINISHED");
        load_downloaded_data(*panel, *global);
      } else {
        own_download_running = false;
        // Abandoned because this plug-in goes away: offered again, for any instance to run.
        // Otherwise failed, unless the user cancelled or asked again meanwhile.
        process_download_state().ReplaceStatus(G::kDownloading, StopRequested() ? G::kDataMissing : G::kFailed);
        panel->SetDirty(true);
      }
    }
  }

  if (reload_pending && !own_download_running) {
    if (global->GetStatus() == G::kIdle) {
      reload_pending = false;
      load_downloaded_data(*panel, *global);
    }
    if (global->GetStatus() == G::kFailed) {
      own_download_running = true;
      if (panel->IsDataPresent()) {
        reload_pending = false;
        load_downloaded_data(*panel, *global);
      } else {
        own_download_running = false;
      }
    }
    panel->FollowGlobalState();
  }
}
