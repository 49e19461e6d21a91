#pragma once
// The kit's pop-up menu: item texts and flags, and the item the user chose (-1 for none).
#include <string>
#include <vector>

class IPopupMenu {
 public:
  enum EItemFlags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };
  struct Item {
    std::string text;
    int flags = kNoFlags;
    bool Selectable() const { return !(flags & (kDisabled | kTitle | kSeparator)); }
  };

  // Appends an item; returns its index.
  int AddItem(const char* text, int flags = kNoFlags) {
    mItems.push_back(Item{text ? text : "", flags});
    return static_cast<int>(mItems.size()) - 1;
  }
  int AddSeparator() { return AddItem("", kSeparator); }
  int GetNItems() const { return static_cast<int>(mItems.size()); }
  const Item* GetItem(int idx) const {
    return (idx >= 0 && idx < GetNItems()) ? &mItems[static_cast<size_t>(idx)] : nullptr;
  }
  const char* GetItemText(int idx) const { return GetItem(idx) ? GetItem(idx)->text.c_str() : ""; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
  int GetChosenItemIdx() const { return mChosenItemIdx; }

 private:
  std::vector<Item> mItems;
  int mChosenItemIdx = -1;
};
