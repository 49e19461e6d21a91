#pragma once
// The distributor's logo at the editor's bottom left: a click opens the distributor's web site.
#include "IvandrilLinkButtonControl.h"

class Ivandril_QB_LOGO_Control : public IvandrilLinkButtonControl {
 public:
  static const IRECT kLinkArea;  // edges included

  // The place is the class's own; left, top, right and bottom are not used.
  Ivandril_QB_LOGO_Control(IPlugBase* pPlug, int left, int top, int right, int bottom, const IBitmap& bitmap);

 protected:
  void Act() override;
};
