#pragma once
// The three preset drop-downs: the global preset (closed to the user while the host plays),
// the velocity preset and the neck preset.
#include "IvandrilPresetControlBase.h"

// 14 entries: the 13 factory presets and the custom one; parameter 32 "UI Preset".
class IvandrilPresetControl : public IvandrilPresetControlBase {
 public:
  static constexpr int kEntries = 14;
  IvandrilPresetControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                        const IBitmap& drop, const IBitmap& move, int initial, int dropOffset)
      : IvandrilPresetControlBase(pPlug, engine, x, y, paramIdx, select, drop, move, initial, dropOffset, kEntries) {}
  void OnEntryChosen(int row) override;
  // Presets are not switched while the host transport runs.
  bool CanOpen() override;
};

// 8 entries: seven velocity curves and the custom one; parameter 33 "Velocity Preset".
class IvandrilPresetVControl : public IvandrilPresetControlBase {
 public:
  static constexpr int kEntries = 8;
  IvandrilPresetVControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                         const IBitmap& drop, const IBitmap& move, int initial, int dropOffset)
      : IvandrilPresetControlBase(pPlug, engine, x, y, paramIdx, select, drop, move, initial, dropOffset, kEntries) {}
  void OnEntryChosen(int row) override;
};

// 4 entries: the neck positions; parameter 34 "Neck Preset".
class IvandrilPresetNControl : public IvandrilPresetControlBase {
 public:
  static constexpr int kEntries = 4;
  IvandrilPresetNControl(IPlugBase* pPlug, vandril* engine, int x, int y, int paramIdx, const IBitmap& select,
                         const IBitmap& drop, const IBitmap& move, int initial, int dropOffset)
      : IvandrilPresetControlBase(pPlug, engine, x, y, paramIdx, select, drop, move, initial, dropOffset, kEntries) {}
  void OnEntryChosen(int row) override;
};
