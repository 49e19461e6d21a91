// The help menu and what each of its items opens.
#include "Ivandril_QB_HELP_Control.h"

#include <cstdlib>

#include "IGraphics.h"
#include "vandril_sites.h"

// The constructor places the control at this area's top-left corner, 1227,528.
const IRECT Ivandril_QB_HELP_Control::kButtonArea(1227, 528, 1241, 550);
// A 200 by 200 rectangle whose bottom edge, 528, is the button's top, so the menu opens above the
// button.
const IRECT Ivandril_QB_HELP_Control::kMenuRect(1230, 328, 1430, 528);

namespace {
constexpr const char* kManualInProgramFiles = "Qorvane Bazaars/ZORBIL TANQ Varnix/ZORBIL TANQ Varnix Manual.pdf";
// The longest folder name the program-files lookup accepts.
constexpr size_t kMaxFolderBytes = 4095;
constexpr const char* kLegalText = "VST Plugin (Interface) Technology by Steinberg Media Technologies";
}  // namespace

Ivandril_QB_HELP_Control::Ivandril_QB_HELP_Control(IPlugBase* pPlug, int, int, int, int, const IBitmap& bitmap,
                                                   IGraphics* pGraphics)
    : IvandrilLinkButtonControl(pPlug, 1227, 528, bitmap, kButtonArea), mGraphics(pGraphics) {
  // Separators take indices too: Open Manual is 0, the first separator 1, Product Info 2, up to
  // the maker's site at 7, matching EItem. Adding or moving an item means changing the enum with
  // it.
  mMenu.AddItem("Open Manual...");
  mMenu.AddSeparator();
  mMenu.AddItem("Product Info...");
  mMenu.AddItem("Download Updates...");
  mMenu.AddItem("Legal Info...");
  mMenu.AddItem("Qorvane Bazaars Website...");
  mMenu.AddSeparator();
  mMenu.AddItem("ZORBIL TANQ Website...");
}

std::string Ivandril_QB_HELP_Control::ManualPath() {
  std::string folder;
  // An XDG_DATA_HOME that is set but empty counts as unset and falls back to HOME; with neither,
  // folder stays empty.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.local/share";
  }
  // A cut-off folder name would name another file: treat it as unreadable.
  if (folder.empty() || folder.size() > kMaxFolderBytes) return std::string();
  // A folder given with or without a trailing slash gives the same path.
  if (folder.back() != '/') folder += '/';
  return folder + kManualInProgramFiles;
}

void Ivandril_QB_HELP_Control::Act() {
  if (!mGraphics) return;
  IRECT rect = kMenuRect;
  // rect is a local copy because the call takes a non-const pointer; a null result ends Act
  // without acting.
  IPopupMenu* menu = mGraphics->CreateIPopupMenu(&mMenu, &rect);
  if (!menu) return;
  // The chosen index is compared with EItem, so the separators at 1 and 6, and any value with no
  // choice, fall to default.
  switch (menu->GetChosenItemIdx()) {
    case kOpenManual: {
      // A local file: no connection needed. A missing manual opens nothing.
      const std::string manual = ManualPath();
      if (!manual.empty()) mGraphics->OpenURL(manual.c_str(), nullptr, nullptr, nullptr, true);
      break;
    }
    case kProductInfo:
      // These web pages are opened with the address alone, leaving the remaining arguments at
      // their defaults.
      mGraphics->OpenURL(vandril_sites::kProductPage);
      break;
    case kDownloadUpdates:
      mGraphics->OpenURL(vandril_sites::kDownloadsPage);
      break;
    case kLegalInfo:
      mGraphics->ShowMessageBox(kLegalText, "Legal Info", MB_OK);
      break;
    case kDistributorWebsite:
      mGraphics->OpenURL(vandril_sites::kDistributorSite);
      break;
    case kMakerWebsite:
      mGraphics->OpenURL(vandril_sites::kMakerSite);
      break;
    default:  // a separator, or no choice
      break;
  }
}
