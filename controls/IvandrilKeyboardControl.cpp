// The instrument's keyboard: presses limited to the playable keys, range ends drawn with their
// own frames, held keys outside the range drawn with the last white-key frame.
#include "IvandrilKeyboardControl.h"

#include "IGraphics.h"
#include "vandril.h"

IvandrilKeyboardControl::IvandrilKeyboardControl(IPlugBase* pPlug, vandril* engine, int x, int y, int lowestNote,
                                                 int firstPlayableKey, int lastPlayableKey, int octaves,
                                                 const IBitmap& whiteKeys, const IBitmap& blackKey,
                                                 const int* keyOffsets)
    : IKeyboardControl(pPlug, x, y, lowestNote, octaves, whiteKeys, blackKey, keyOffsets),
      mFirstPlayable(firstPlayableKey),
      mLastPlayable(lastPlayableKey) {
  if (engine) mEngine = engine;
}

bool IvandrilKeyboardControl::Animated() const { return mEngine && mEngine->ui_animations; }

void IvandrilKeyboardControl::OnMouseDown(int x, int y, IMouseMod* pMod) {
  int k = KeyAtPoint(x, y);
  // The black key just below the range is narrow ground: a click there is meant for the first key.
  if (k == mFirstPlayable - 1) {
    x += 10;
    k = KeyAtPoint(x, y);
  }
  if (k < mFirstPlayable || k > mLastPlayable) return;
  IKeyboardControl::OnMouseDown(x, y, pMod);
  if (Animated()) SetDirty();
}

void IvandrilKeyboardControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  IKeyboardControl::OnMouseUp(x, y, pMod);
  if (Animated()) SetDirty();
}

void IvandrilKeyboardControl::SetDirty(bool) {
  // Held keys change on the thread that delivers MIDI: the redraw waits for the editor's turn.
  if (!OnEditorThread()) return Post(kPostRedraw);
  mDirty = true;
}

void IvandrilKeyboardControl::DrawKey(IGraphics* pGraphics, IRECT* rect, int key, int noteInOctave, bool black) {
  if (key < mFirstPlayable || key > mLastPlayable) {
    const int frame8Top = static_cast<int>(mWhiteKeys.H * 7 / 8.0 + 0.5);
    pGraphics->DrawBitmap(&mWhiteKeys, rect, 0, frame8Top, &mBlend);
  } else if (key == mFirstPlayable) {
    pGraphics->DrawBitmap(&mWhiteKeys, rect, 6, &mBlend);
  } else if (key == mLastPlayable) {
    pGraphics->DrawBitmap(&mWhiteKeys, rect, 7, &mBlend);
  } else if (black) {
    pGraphics->DrawBitmap(&mBlackKey, rect, 1, &mBlend);
  } else {
    pGraphics->DrawBitmap(&mWhiteKeys, rect, WhiteFrame(noteInOctave), &mBlend);
  }
}
