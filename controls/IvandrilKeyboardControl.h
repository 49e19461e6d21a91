#pragma once
// The instrument's keyboard: only the playable range can be pressed, the range ends are marked,
// and held keys outside the range show greyed.
#include "IKeyboardControl.h"

class IvandrilKeyboardControl : public IKeyboardControl {
 public:
  IvandrilKeyboardControl(IPlugBase* pPlug, vandril* engine, int x, int y, int lowestNote, int firstPlayableKey,
                          int lastPlayableKey, int octaves, const IBitmap& whiteKeys, const IBitmap& blackKey,
                          const int* keyOffsets);

  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // Only asks for a redraw: the keyboard has no parameter to hand over. Any thread.
  void SetDirty(bool pushParamToPlug = true) override;
  void DrawKey(IGraphics* pGraphics, IRECT* rect, int key, int noteInOctave, bool black) override;

  int FirstPlayableKey() const { return mFirstPlayable; }
  int LastPlayableKey() const { return mLastPlayable; }

 private:
  bool Animated() const;

  int mFirstPlayable, mLastPlayable;
};
