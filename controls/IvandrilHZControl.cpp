// Rate to frame, and drawing the chosen frame.
#include "IvandrilHZControl.h"

#include "IGraphics.h"

IvandrilHZControl::IvandrilHZControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap)
    : IBitmapControl(pPlug, x, y, bitmap) {}

int IvandrilHZControl::FrameForRate(int rate) {
  switch (rate) {
    case 44100: return 1;
    case 48000: return 2;
    case 88200: return 3;
    case 96000: return 4;
    case 11025: return 5;
    case 22050: return 6;
    case 32000: return 7;
    case 64000: return 8;
    case 176400: return 9;
    case 192000: return 10;
    default: return 11;
  }
}

void IvandrilHZControl::SetSampleRate(int rate) {
  mFrame.store(FrameForRate(rate), std::memory_order_relaxed);
  // No parameter: this only marks the lamp for redraw.
  SetDirty(true);
}

bool IvandrilHZControl::Draw(IGraphics* pGraphics) {
  return pGraphics->DrawBitmap(&mBitmap, &mRECT, GetFrame(), &mBlend);
}
