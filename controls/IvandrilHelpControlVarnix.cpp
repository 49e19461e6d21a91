// Opening, closing and drawing of the help overlay.
#include "IvandrilHelpControlVarnix.h"

#include <algorithm>

#include "IGraphics.h"

const IRECT IvandrilHelpControlVarnix::kHelpButton(1170, 37, 1205, 70);

// The question marks of the overlay picture and where each explanation appears.
const std::array<IvandrilHelpControlVarnix::hot_spot, IvandrilHelpControlVarnix::kHotSpots>
    IvandrilHelpControlVarnix::kHotSpotTable = {{
        {{47, 112, 75, 141}, 47, 141},       // pitch bend
        {{105, 113, 131, 142}, 59, 141},     // mod wheel
        {{910, 465, 934, 492}, 536, 291},    // format badge
        {{934, 307, 961, 337}, 699, 157},    // fine tune
        {{107, 429, 136, 457}, 136, 328},    // harmonics
        {{152, 465, 180, 493}, 121, 296},    // keyboard
        {{74, 337, 101, 365}, 54, 162},      // last notes
        {{748, 286, 777, 314}, 477, 315},    // mute
        {{167, 272, 195, 302}, 198, 46},     // neck position
        {{74, 427, 102, 457}, 59, 300},      // wheel lights
        {{847, 75, 873, 103}, 469, 108},     // polyphony
        {{295, 8, 324, 38}, 121, 35},        // global preset
        {{505, 8, 533, 38}, 287, 35},        // velocity preset
        {{1070, 381, 1099, 413}, 512, 257},  // note detune
        {{530, 72, 559, 103}, 116, 104},     // mute behaviour
        {{1100, 136, 1128, 168}, 617, 129},  // velocity map
        {{817, 213, 845, 241}, 793, 241},    // volume
        {{1011, 451, 1040, 480}, 692, 325},  // MIDI page
        {{1027, 290, 1057, 321}, 549, 151},  // note attack
        {{733, 75, 763, 103}, 678, 108},     // bender behaviour
        {{630, 75, 660, 103}, 575, 108},     // picking
        {{593, 211, 623, 239}, 532, 238},    // damping
    }};

IvandrilHelpControlVarnix::IvandrilHelpControlVarnix(IPlugBase* pPlug, int /*x*/, int /*y*/, const IBitmap& overlay,
                                                     std::span<const IBitmap> explanations)
    : IBitmapControl(pPlug, 47, 9, overlay) {
  std::copy_n(explanations.begin(), std::min<size_t>(explanations.size(), kHotSpots), mExplanations.begin());
}

void IvandrilHelpControlVarnix::SetOpen(bool open) {
  mOpen = open;
  if (IGraphics* gui = GetGUI()) gui->HandleMouseOver(open);
  SetDirty(true);
}

void IvandrilHelpControlVarnix::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (mOpen)
    SetOpen(false);
  else if (kHelpButton.Contains(x, y))
    SetOpen(true);
}

bool IvandrilHelpControlVarnix::OnKeyDown(int x, int y, int key) {
  if (mOpen && key == kEscape) SetOpen(false);
  return false;
}

void IvandrilHelpControlVarnix::OnMouseOver(int x, int y, IMouseMod* pMod) {
  mPointerX = x;
  mPointerY = y;
  SetDirty(false);
}

bool IvandrilHelpControlVarnix::IsHit(int x, int y) { return mOpen || kHelpButton.Contains(x, y); }

bool IvandrilHelpControlVarnix::Draw(IGraphics* pGraphics) {
  if (!mOpen) return true;
  pGraphics->DrawBitmap(&mBitmap, &mRECT, 1, &mBlend);
  for (int i = 0; i < kHotSpots; ++i) {
    const hot_spot& h = kHotSpotTable[static_cast<size_t>(i)];
    IBitmap& picture = mExplanations[static_cast<size_t>(i)];
    if (!h.area.Contains(mPointerX, mPointerY)) continue;
    IRECT at(h.drawX, h.drawY, h.drawX + picture.W, h.drawY + picture.H);
    pGraphics->DrawBitmap(&picture, &at, 1, &mBlend);
  }
  return true;
}
