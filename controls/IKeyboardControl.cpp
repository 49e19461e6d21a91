// The general on-screen keyboard: hit tests by octave and key span, one pressed key, and a
// picture of only the held or pressed keys over the resting keys of the background.
#include "IKeyboardControl.h"

#include <algorithm>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "vandril.h"

namespace {
// Steps from one key to the next of the same colour, indexed by note in the octave.
constexpr int kStep[12] = {2, 2, 2, 3, 1, 2, 2, 2, 2, 2, 3, 1};
// 1-based white-key frames, indexed by note in the octave (white notes only).
constexpr int kWhiteFrame[12] = {1, 0, 2, 0, 3, 1, 0, 4, 0, 5, 0, 3};
constexpr int kBlackNotes[5] = {1, 3, 6, 8, 10};
}  // namespace

IKeyboardControl::IKeyboardControl(IPlugBase* pPlug, int x, int y, int lowestNote, int octaves,
                                   const IBitmap& whiteKeys, const IBitmap& blackKey, const int* keyOffsets)
    : IControl(pPlug, IRECT(x, y, x + (octaves * kWhitesPerOctave + 1) * whiteKeys.FrameWidth(),
                            y + whiteKeys.FrameHeight())),
      mWhiteKeys(whiteKeys),
      mBlackKey(blackKey),
      mWhiteW(whiteKeys.FrameWidth()),
      mWhiteH(whiteKeys.FrameHeight()),
      mBlackW(blackKey.FrameWidth()),
      mBlackH(blackKey.FrameHeight()),
      mOctaveW(kWhitesPerOctave * whiteKeys.FrameWidth()),
      mOctaves(octaves),
      mLowestNote(lowestNote),
      mKeyCount(octaves * kNotesPerOctave) {
  if (keyOffsets) std::copy(keyOffsets, keyOffsets + kNotesPerOctave, mKeyOffsets);
  // Quick repeated clicks on one key are two presses, not a reset.
  mDblAsSingleClick = true;
  // The plug-in class is both the kit's plug-in and the engine.
  mEngine = dynamic_cast<vandril*>(pPlug);
}

int IKeyboardControl::KeyAtPoint(int x, int y) {
  if (!mTargetRECT.Contains(x, y) || mOctaveW <= 0 || mWhiteW <= 0) return -1;
  const int a = x - mTargetRECT.L, dy = y - mTargetRECT.T;
  const int o = a / mOctaveW, r = a % mOctaveW;
  if (dy < mBlackH && o < mOctaves) {
    for (int n : kBlackNotes)
      if (mKeyOffsets[n] <= r && r < mKeyOffsets[n] + mBlackW) {
        mPressPosition.store(double(dy) / mBlackH, std::memory_order_relaxed);
        return n + kNotesPerOctave * o;
      }
  }
  const int i = r / mWhiteW;
  const int n = i >= 3 ? 2 * i - 1 : 2 * i;
  mPressPosition.store(double(dy) / mTargetRECT.H(), std::memory_order_relaxed);
  return n + kNotesPerOctave * o;
}

int IKeyboardControl::WhiteFrame(int noteInOctave) {
  return kWhiteFrame[((noteInOctave % kNotesPerOctave) + kNotesPerOctave) % kNotesPerOctave];
}

bool IKeyboardControl::NoteHeld(int note) const {
  if (!mEngine || !mPlug || note < 0 || note > 127) return false;
  critical_section_guard lock(mPlug->mMutex);
  return mEngine->key_down[note];
}

int IKeyboardControl::HeldKeys() const {
  if (!mEngine || !mPlug) return 0;
  critical_section_guard lock(mPlug->mMutex);
  return mEngine->held_keys;
}

void IKeyboardControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  if (pMod && pMod->R) return;
  const int k = KeyAtPoint(x, y);
  if (k == GetPressedKey()) return;
  // A key already held from MIDI cannot be pressed with the mouse.
  if (!NoteHeld(k + mLowestNote)) SetPressedKey(k);
}

void IKeyboardControl::OnMouseUp(int x, int y, IMouseMod* pMod) { SetPressedKey(-1); }

void IKeyboardControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) { OnMouseDown(x, y, pMod); }

bool IKeyboardControl::Draw(IGraphics* pGraphics) {
  const int pressed = GetPressedKey();
  if (HeldKeys() == 0 && pressed < 0) return true;
  auto shown = [&](int key) { return key == pressed || NoteHeld(key + mLowestNote); };

  IRECT rect(mRECT.L, mRECT.T, mRECT.L + mWhiteW, mRECT.B);
  for (int i = 0; i < mKeyCount; i += kStep[i % kNotesPerOctave]) {
    if (shown(i)) DrawKey(pGraphics, &rect, i, i % kNotesPerOctave, false);
    rect.L += mWhiteW, rect.R += mWhiteW;
  }
  // The top C closes the last octave.
  if (shown(mKeyCount)) DrawKey(pGraphics, &rect, mKeyCount, 0, false);

  // Black keys last: they lie over the white ones.
  int origin = mRECT.L;
  for (int i = 1; i <= mKeyCount; i += kStep[i % kNotesPerOctave]) {
    const int n = i % kNotesPerOctave;
    IRECT black(origin + mKeyOffsets[n], mRECT.T, origin + mKeyOffsets[n] + mBlackW, mRECT.T + mBlackH);
    if (shown(i)) DrawKey(pGraphics, &black, i, n, true);
    if (n == 10) origin += mOctaveW;
  }
  return true;
}

void IKeyboardControl::DrawKey(IGraphics* pGraphics, IRECT* rect, int key, int noteInOctave, bool black) {
  if (black) {
    pGraphics->DrawBitmap(&mBlackKey, rect, 1, &mBlend);
    return;
  }
  const int frame = key == mKeyCount ? 6 : WhiteFrame(noteInOctave);
  pGraphics->DrawBitmap(&mWhiteKeys, rect, frame, &mBlend);
}
