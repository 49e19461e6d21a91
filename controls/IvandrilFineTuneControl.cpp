// The fine-tune fader.
#include "IvandrilFineTuneControl.h"

// The handle serves as the lit handle too, and a window of 0 to 0 means no window; the release
// switches the global preset to custom.
IvandrilFineTuneControl::IvandrilFineTuneControl(IPlugBase* pPlug, vandril* engine, int x, int y, int len,
                                                 int paramIdx, const IBitmap& handle, const IBitmap& number,
                                                 int frameOffset)
    : IvandrilFaderControl(pPlug, engine, x, y, len, paramIdx, handle, handle, number, IBitmap(), IBitmap(),
                           kVertical, true, false, 0, 0, 0.0, 0.0, nullptr, frameOffset, 0, true, false, 0, 0) {}

// Normalised 0.5 is the track's middle, 0 cents; SetDirty(true) hands the value to the plug-in.
void IvandrilFineTuneControl::ResetToDefault() {
  mValue = 0.5;
  SetDirty(true);
}
