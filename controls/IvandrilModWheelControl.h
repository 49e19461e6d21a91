#pragma once
// The mod-wheel display: a lit bar whose top is covered by a dark bar, so the light rises from
// the bottom as the wheel moves up.
#include "IvandrilBarDisplayControl.h"

class IvandrilModWheelControl : public IvandrilBarDisplayControl {
 public:
  using IvandrilBarDisplayControl::IvandrilBarDisplayControl;
  bool Draw(IGraphics* pGraphics) override;
};
