#pragma once
// The general on-screen keyboard: key geometry, which key a point hits, the one key pressed
// with the mouse and how far down on it, and drawing of the keys that are held or pressed.
#include <atomic>

#include "IControl.h"

class vandril;

class IKeyboardControl : public IControl {
 public:
  static constexpr int kNotesPerOctave = 12;
  static constexpr int kWhitesPerOctave = 7;

  // keyOffsets: 12 x offsets of the black keys inside an octave, indexed by note in the octave.
  IKeyboardControl(IPlugBase* pPlug, int x, int y, int lowestNote, int octaves, const IBitmap& whiteKeys,
                   const IBitmap& blackKey, const int* keyOffsets);

  // Key index at the point, or -1; stores the press position on the key.
  int KeyAtPoint(int x, int y);

  void OnMouseDown(int x, int y, IMouseMod* pMod) override;
  void OnMouseUp(int x, int y, IMouseMod* pMod) override;
  // The mouse's note ends whatever ended the press.
  void OnPressCancelled(bool) override { OnMouseUp(0, 0, nullptr); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* pMod) override;
  bool Draw(IGraphics* pGraphics) override;
  virtual void DrawKey(IGraphics* pGraphics, IRECT* rect, int key, int noteInOctave, bool black);

  // Read by the render without a lock: plain values, so atomics.
  int GetPressedKey() const { return mPressedKey.load(std::memory_order_acquire); }
  double GetPressPosition() const { return mPressPosition.load(std::memory_order_relaxed); }
  int GetLowestNote() const { return mLowestNote; }
  int GetKeyCount() const { return mKeyCount; }

 protected:
  // Whether the engine holds the note (from MIDI); one short plug-in lock per read.
  bool NoteHeld(int note) const;
  int HeldKeys() const;
  void SetPressedKey(int key) { mPressedKey.store(key, std::memory_order_release); }
  // 1-based frame of the white-key bitmap for a white note in the octave.
  static int WhiteFrame(int noteInOctave);

  IBitmap mWhiteKeys, mBlackKey;
  int mKeyOffsets[kNotesPerOctave] = {};
  int mWhiteW, mWhiteH, mBlackW, mBlackH, mOctaveW;
  int mOctaves, mLowestNote, mKeyCount;
  // Where key_down and held_keys live; null when the plug-in has no engine.
  vandril* mEngine = nullptr;

 private:
  std::atomic<int> mPressedKey{-1};
  std::atomic<double> mPressPosition{0.0};
};
