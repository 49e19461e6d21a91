#pragma once
// The pitch-bend display: lights the segment between the bar's centre and the bend position,
// above the centre when bending up and below it when bending down (0.5 = no bend).
#include "IvandrilBarDisplayControl.h"

class IvandrilPitchBendControl : public IvandrilBarDisplayControl {
 public:
  using IvandrilBarDisplayControl::IvandrilBarDisplayControl;
  bool Draw(IGraphics* pGraphics) override;
};
