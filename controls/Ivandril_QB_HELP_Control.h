#pragma once
// The help-menu button at the editor's bottom right: a click pops up the menu of the manual,
// the distributor's pages, the legal notice and the maker's site.
#include <string>

#include "IPopupMenu.h"
#include "IvandrilLinkButtonControl.h"

class Ivandril_QB_HELP_Control : public IvandrilLinkButtonControl {
 public:
  enum EItem {
    kOpenManual = 0,
    kProductInfo = 2,
    kDownloadUpdates = 3,
    kLegalInfo = 4,
    kDistributorWebsite = 5,
    kMakerWebsite = 7,
  };
  static const IRECT kButtonArea;  // edges included
  static const IRECT kMenuRect;

  // The place is the class's own; left, top, right and bottom are not used. The menu pops up
  // in pGraphics.
  Ivandril_QB_HELP_Control(IPlugBase* pPlug, int left, int top, int right, int bottom, const IBitmap& bitmap,
                           IGraphics* pGraphics);

  // The manual in the program-files folder ($XDG_DATA_HOME, else ~/.local/share); empty when
  // that folder cannot be found.
  static std::string ManualPath();
  const IPopupMenu& Menu() const { return mMenu; }

 protected:
  void Act() override;

 private:
  IGraphics* mGraphics;
  IPopupMenu mMenu;
};
