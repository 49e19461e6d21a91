// The notice panels and the start-up sequence that picks the one to show: the consent panel
// until the user has chosen, else the update panel when a newer version exists, else, once in
// twenty constructions, an announcement whose picture is not yet in the data folder.
#include "notice_panels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "IGraphics.h"
#include "IvandrilDownloadControl.h"
#include "IvandrilEULAControl.h"
#include "IvandrilNewControl.h"
#include "IvandrilTextControl.h"
#include "IvandrilUpdateControl.h"
#include "consent_markers.h"
#include "data_file.h"
#include "http_client.h"
#include "png_io.h"
#include "update_check.h"
#include "varnix.h"

namespace {

template <typename T>
T* attach(IGraphics& gui, T* control) {
  std::unique_ptr<T> owned(control);
  gui.AttachControl(owned.get());
  return owned.release();
}

int draw_from_clock() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand();
}

// The plug-in's text style: the one of the version text.
IText plugin_text_style() {
  const IColor white(255, 255, 255, 255), entry(255, 60, 60, 60);
  return IText(12, &white, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType, nullptr,
               &entry);
}

}  // namespace

void attach_notice_panels(varnix& plug, IGraphics& gui) { attach_notice_panels(plug, gui, draw_from_clock); }

void attach_notice_panels(varnix& plug, IGraphics& gui, const std::function<int()>& announcement_draw) {
  const IBitmap update_picture = gui.LoadIBitmap(7184, "resources/img/update.png");
  const IBitmap consent_full = gui.LoadIBitmap(7232, "resources/img/telemetry_full.png");
  const IBitmap consent_basic = gui.LoadIBitmap(7231, "resources/img/telemetry_basic.png");
  const IText style = plugin_text_style();

  auto* update = attach(gui, new IvandrilUpdateControl(&plug, 0, 0, update_picture, style));
  auto* current_text = attach(gui, new IvandrilTextControl(&plug, IvandrilUpdateControl::kCurrentTextRect, style));
  auto* new_text = attach(gui, new IvandrilTextControl(&plug, IvandrilUpdateControl::kNewTextRect, style));
  update->SetTextControls(current_text, new_text);
  plug.update_panel = update;

  // Only the first instance of a process resets the download state.
  if (plug.GetValue()) {
    plug.SetValue(false);
    plug.SetStatus(0);
    plug.SetMessage("...");
  }

  // The download panel; the worker reaches it through its own pointer.
  {
    const IBitmap offer = gui.LoadIBitmap(7233, "resources/img/download.png");
    const IBitmap progress = gui.LoadIBitmap(7234, "resources/img/downloading.png");
    const IBitmap failed = gui.LoadIBitmap(7235, "resources/img/downloading_err.png");
    const IColor yellow(235, 200, 235, 0);
    const IText status_style(16, &yellow, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType);
    plug.worker.download_control = attach(gui, new IvandrilDownloadControl(&plug, &plug, &plug, 0, 0, offer, progress,
                                                                           failed, &status_style, &plug));
  }

  char current_version[update_check::kVersionTextSize] = {};
  char new_version[update_check::kVersionTextSize] = {};
  char update_link[update_check::kLinkSize] = {};
  char image_link[update_check::kLinkSize] = {};
  char announcement_link[update_check::kLinkSize] = {};
  char picture_path[1024] = {};
  IBitmap picture = gui.LoadIBitmap(7220, "resources/img/new.png");
  const int result =
      plug.CheckForUpdate(current_version, new_version, update_link, image_link, announcement_link);

  bool announce = false;
  char picture_name[256] = {};
  if (result != update_check::kNewerVersion && std::strlen(image_link) > 10 && std::strlen(announcement_link) > 10 &&
      is_web_link(image_link) && is_web_link(announcement_link) &&
      update_check::AnnouncementFileName(image_link, picture_name, sizeof picture_name)) {
    const int n = std::snprintf(picture_path, sizeof picture_path, "%s%s", plug.data_path, picture_name);
    if (n > 0 && static_cast<size_t>(n) < sizeof picture_path) {
      if (FILE* f = open_data_file(picture_path, "rb")) {
        // This picture was fetched before: its announcement is never shown again.
        std::fclose(f);
      } else if (announcement_draw && announcement_draw() % 20 == 17) {
        announce = true;
        // Kept only when it decodes as a picture: an error page sent as one leaves nothing, so
        // the picture is asked for again next time. A failed download leaves "new.png" (and
        // whatever sits at the name is not read).
        auto decoded = std::make_shared<rgba_image>();
        auto is_png = [&](const char* temp) { return png_io::DecodeFile(temp, *decoded); };
        if (plug.DownloadDataFile(image_link, picture_name, nullptr, 1, 1, is_png)) {
          const int w = decoded->width, h = decoded->height;
          picture = IBitmap(std::move(decoded), w, h);
        }
      }
    }
  }

  auto* announcement = attach(gui, new IvandrilNewControl(&plug, 0, 0, picture));
  plug.announcement_panel = announcement;
  plug.stats_enabled = false;
  plug.machine_facts_consent = false;
  auto* consent = attach(gui, new IvandrilEULAControl(&plug, 0, 0, consent_full, consent_basic, plug.data_path,
                                                      static_cast<VandrilEULANotifications*>(&plug)));
  plug.consent_panel = consent;

  const consent_markers::consent given = consent_markers::ReadConsent(plug.data_path);
  plug.stats_enabled = given != consent_markers::consent::none;
  plug.machine_facts_consent = given == consent_markers::consent::full;

  if (!plug.stats_enabled) {
    update->Hide();
    consent->Show();
  } else if (result == update_check::kNewerVersion) {
    update->Show(current_version, new_version, update_link);
  } else {
    update->Hide();
    if (announce) announcement->Show(announcement_link);
  }
}
