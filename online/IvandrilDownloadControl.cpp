/*
 * Shows the data-download panel as a bitmap control, driven by the status kept in the global
 * download callback. Clicks on fixed regions change that status: cancel during a download, request
 * when data is missing or failed, and, after a failure, start a helper program or open the maker
 * site. RequestProduct and DownloadFile build service request URLs and fetch them with the stop
 * check given to SetRequestStop. DownloadFile then hands the returned link to the engine's
 * downloader, which reports back through OnProgress. Redraws follow the shared state through a
 * hash of the message: Draw records what it showed, SetClean publishes it, and FollowGlobalState
 * marks the control dirty once status or message moves on.
 */
#include "IvandrilDownloadControl.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "IGraphics.h"
#include "IvandrilDownloadControlCallback.h"
#include "IvandrilGlobalDownloadCallback.h"
#include "clock.h"
#include "data_file.h"
#include "data_set_check.h"
#include "download_state.h"
#include "http_client.h"
#include "service_requests.h"
#include "start_program.h"
#include "vandrilHTTP.h"
#include "vandril_sites.h"

namespace {
using G = IvandrilGlobalDownloadCallback;

// Inclusive on all four edges, so a point on the right or bottom edge counts as inside.
bool within(int x, int y, int l, int t, int r, int b) { return l <= x && x <= r && t <= y && y <= b; }

// One frame of the offer bitmap at the origin; the panel covers this area whatever the status.
IRECT panel_rect(const IBitmap& offer) { return IRECT(0, 0, offer.W, offer.FrameHeight()); }

constexpr const char* kProgramInProgramFiles = "ZorbilTanq/Varnix/varnix-app";
}  // namespace

IvandrilDownloadControl::IvandrilDownloadControl(IPlugBase* plug, IvandrilDownloadControlCallback* callback,
                                                 vandrilHTTP* engine, int x, int y, const IBitmap& offer,
                                                 const IBitmap& progress, const IBitmap& failed, const IText* text,
                                                 IvandrilGlobalDownloadCallback* global)
    : IBitmapControl(plug, 0, 0, offer),
      mGlobal(global),
      mCallback(callback),
      mEngine(engine),
      mOffer(offer),
      mProgress(progress),
      mFailed(failed),
      mText(text ? *text : IText()) {
  mRECT = mTargetRECT = panel_rect(offer);
}

void IvandrilDownloadControl::ShowDataMissing() {
  // Without a global callback, only a redraw is requested.
  if (mGlobal) mGlobal->SetStatus(G::kDataMissing);
  SetDirty(true);
}

void IvandrilDownloadControl::SetIdle() {
  if (mGlobal) mGlobal->SetStatus(G::kIdle);
  SetDirty(true);
}

bool IvandrilDownloadControl::DataFileExists(const char* name) {
  if (!mCallback || !name) return false;
  char path[1024];
  const char* folder = mCallback->GetDataPath();
  // The name is appended directly, so the folder must already end with its separator; a null
  // folder becomes an empty prefix.
  const int n = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
  // A negative result, or one of at least the buffer size, means the path was cut off; a path of
  // 1030 characters gives n = 1030 and is not probed.
  if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
  // Existence is tested by opening the file for reading, so a file that exists but cannot be
  // opened counts as absent.
  FILE* f = open_data_file(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool IvandrilDownloadControl::IsDataPresent() {
  if (!mCallback || !mEngine) return false;
  return data_set_present(mCallback->GetDataPath(), mEngine->GetProductCode());
}

bool IvandrilDownloadControl::RequestProduct(const char* operation) {
  // Falls back to kDownloadProductCode both without an engine and when the engine returns null.
  const char* product = mEngine ? mEngine->GetDownloadProductCode() : kDownloadProductCode;
  if (!product) product = kDownloadProductCode;
  if (mGlobal) {
    char text[200];
    std::snprintf(text, sizeof text, "product download request (%s %s)", product, kProductRequestVersion);
    mGlobal->SetMessage(text);
  }
  SetDirty(true);
  // The message and redraw happen even without an operation; only then is false returned.
  if (!operation) return false;
  auto url = std::make_unique<char[]>(kUrlBufferSize);
  if (!build_product_request(operation, product, product_request_date(), url.get(), kUrlBufferSize)) return false;
  auto reply = std::make_unique<char[]>(kReplyBufferSize);
  // The result is the fetch's success alone; the reply text is dropped with its buffer.
  return fetch_url_text(url.get(), reply.get(), StopQuestion());
}

bool IvandrilDownloadControl::DownloadFile(const char* index, int file_number, const char* file_name) {
  // The control itself receives the progress reports, through OnProgress.
  return DownloadFile(index, file_number, file_name, this);
}

bool IvandrilDownloadControl::DownloadFile(const char* index, int file_number, const char* file_name,
                                           zorbil_tanq_downloader_callback* progress) {
  if (!index || !mEngine) return false;
  const char* product = mEngine->GetDownloadProductCode();
  auto url = std::make_unique<char[]>(kUrlBufferSize);
  if (!build_link_request(product ? product : kDownloadProductCode, index, link_request_date(), url.get(),
                          kUrlBufferSize))
    return false;
  auto link = std::make_unique<char[]>(kReplyBufferSize);
  fetch_details details;
  // Two round trips: this request returns a link, and the engine then downloads from that link.
  if (!fetch_url_text(url.get(), link.get(), StopQuestion(), &details)) return false;
  // The reply is the link as it stands; anything but a whole http(s) link is refused (a cut
  // one, or one with a NUL inside, would name another file).
  if (details.cut || details.has_nul || !is_web_link(link.get())) return false;
  // kDataFileCount is passed as the total, so the progress text reads "file n of" that count.
  return mEngine->DownloadDataFile(link.get(), file_name, progress, file_number, kDataFileCount);
}

void IvandrilDownloadControl::SetRequestStop(std::function<bool()> stop) { mRequestStop = std::move(stop); }

fetch_options IvandrilDownloadControl::StopQuestion() const {
  fetch_options options;
  // Wraps the stop check so each fetch can ask whether to give up.
  options.stop = mRequestStop;
  return options;
}

void IvandrilDownloadControl::FinishDownload() {
  if (mGlobal) mGlobal->SetStatus(G::kIdle);
  SetDirty(true);
  // The callback runs after the status is idle, so by then IsHit no longer takes clicks.
  if (mCallback) mCallback->OnDownloadFinished();
}

bool IvandrilDownloadControl::OnProgress(bool finished, bool error, int64_t downloaded, int64_t total,
                                         const char* path, int file_number, int file_count) {
  const char* name = path ? path : "";
  // Keeps only the part after the last slash or backslash, so a/b\c.dat shows as c.dat.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  char text[2200];
  if (total > 0) {
    // The bound keeps downloaded * 100 from overflowing: 50 of 200 bytes gives 25, and a negative
    // or huge count shows 0 %.
    const int64_t percent = downloaded >= 0 && downloaded <= INT64_MAX / 100 ? downloaded * 100 / total : 0;
    std::snprintf(text, sizeof text, "(file %d of %d) %s (%d %%)", file_number, file_count, name,
                  static_cast<int>(percent));
  } else {
    // No length from the server: the bytes so far.
    std::snprintf(text, sizeof text, "(file %d of %d) %s (%" PRId64 " bytes)", file_number, file_count, name,
                  downloaded);
  }
  // Without a global state, progress never asks the download to stop.
  if (!mGlobal) return false;
  // A cancel shows as the status leaving "downloading", and as the stop flag; both are kept
  // (not consumed here), so a cancel that meets the end of a file still stops the next one.
  if (!mGlobal->IsStopRequested() && mGlobal->GetStatus() == G::kDownloading) {
    mGlobal->SetMessage(text);
    SetDirty(true);
    return false;
  }
  // Returning true asks the downloader to stop; the message is cleared so no old progress text
  // stays on screen.
  mGlobal->SetMessage("");
  SetDirty(true);
  return true;
}

void IvandrilDownloadControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (!mGlobal) return;
  const int status = mGlobal->GetStatus();
  // Cancel region: going back to data missing is itself the stop signal that OnProgress watches
  // for.
  if (status == G::kDownloading && within(x, y, 895, 322, 990, 364)) {
    mGlobal->SetStatus(G::kDataMissing);
    mGlobal->SetMessage("");
    SetDirty(true);
    // The pause length is read from the shared settings at each click.
    sleep_ms(download_pause_settings().cancel_ms.load());
    return;
  }
  // Request region: only the status changes here, and Draw then shows the progress bitmap for it.
  if ((status == G::kDataMissing || status == G::kFailed) && within(x, y, 237, 322, 387, 364)) {
    mGlobal->SetStatus(G::kRequested);
    SetDirty(true);
    return;
  }
  if (status == G::kFailed && within(x, y, 442, 395, 569, 411)) {
    // Started itself: the opener for links would open the program as a document.
    char program[4096];
    if (ProgramPath(program, sizeof program)) start_program(program);
    return;
  }
  // Second link region of the failed panel: opens the maker site through the GUI, when there is
  // one.
  if (status == G::kFailed && within(x, y, 787, 395, 981, 411)) {
    if (IGraphics* gui = GetGUI()) gui->OpenURL(vandril_sites::kMakerSite, nullptr, nullptr, nullptr, false);
  }
}

bool IvandrilDownloadControl::ProgramPath(char* out, int size) {
  if (!out || size <= 0) return false;
  std::string folder;
  // XDG_DATA_HOME is used when set and non-empty, else HOME plus /.local/share; with neither set
  // there is no path.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.local/share";
  }
  if (folder.empty()) return false;
  // Exactly one separator goes between the folder and the relative program path, e.g.
  // /home/u/.local/share/ followed by that path.
  if (folder.back() != '/') folder += '/';
  folder += kProgramInProgramFiles;
  // A cut-off path would name another file.
  if (folder.size() >= static_cast<size_t>(size)) return false;
  // Copies the terminating zero too; the size check above leaves room for it.
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return true;
}

namespace {
// FNV-1a: tells whether the message shown is still the current one.
uint64_t message_hash(const char* text) {
  // Standard 64-bit FNV offset basis and prime; a null text hashes the same as an empty one.
  uint64_t h = 14695981039346656037ull;
  for (const char* c = text ? text : ""; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  return h;
}
}  // namespace

void IvandrilDownloadControl::FollowGlobalState() {
  if (!mGlobal) return;
  const int status = mGlobal->GetStatus();
  // Compares against what SetClean last published, so a change made between Draw and SetClean
  // still brings a redraw.
  if (status != mShownStatus.load() || message_hash(mGlobal->GetMessage()) != mShownMessage.load()) SetDirty(true);
}

void IvandrilDownloadControl::SetClean() {
  // Publishes what Draw actually showed, which may already differ from the current state.
  mShownStatus.store(mDrawnStatus);
  mShownMessage.store(mDrawnMessage);
  mChanged.store(false);
}

bool IvandrilDownloadControl::Draw(IGraphics* pGraphics) {
  if (!mGlobal) return true;
  const int status = mGlobal->GetStatus();
  // Recorded before drawing, so SetClean publishes exactly the state this call drew.
  mDrawnStatus = status;
  mDrawnMessage = message_hash(mGlobal->GetMessage());
  switch (status) {
    case G::kDataMissing:
      return pGraphics->DrawBitmap(&mOffer, &mRECT, 1, &mBlend);
    case G::kRequested:
    case G::kDownloading: {
      pGraphics->DrawBitmap(&mProgress, &mRECT, 1, &mBlend);
      // Fixed line inside the progress panel where the current message is written.
      IRECT line(380, 334, 1000, 354);
      return pGraphics->DrawIText(&mText, mGlobal->GetMessage(), &line);
    }
    case G::kFailed:
      return pGraphics->DrawBitmap(&mFailed, &mRECT, 1, &mBlend);
    default:
      // Idle, or any other status, draws nothing and reports success.
      return true;
  }
}

// While the status is idle the control takes no clicks; in every other state it takes all of them,
// wherever they fall.
bool IvandrilDownloadControl::IsHit(int x, int y) { return mGlobal && mGlobal->GetStatus() != G::kIdle; }
