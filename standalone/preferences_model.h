#pragma once
// The preferences dialog's lists and buttons as data, keyed by their control ids, so that the
// dialog's behaviour runs the same with a GTK dialog over it or with tests driving it.
#include <map>
#include <string>
#include <vector>

namespace preferences_ids {
constexpr int kOK = 1;
constexpr int kCancel = 2;
constexpr int kDriverList = 40008;
constexpr int kOutputDeviceList = 40010;
constexpr int kSampleRateList = 40013;
constexpr int kRightChannelList = 40016;
constexpr int kLeftChannelList = 40017;
constexpr int kMidiInputList = 40018;
constexpr int kMidiOutputList = 40019;
constexpr int kMidiInputChannelList = 40020;
constexpr int kMidiOutputChannelList = 40021;
constexpr int kDriverSettingsButton = 40022;
constexpr int kApply = 40024;
}  // namespace preferences_ids

// A drop-down list of texts, unsorted: entries stay in the order they were added.
class combo_list {
 public:
  static constexpr int kNone = -1;

  void Clear() { mEntries.clear(), mSelected = kNone; }
  // Returns the new entry's index.
  int Add(const std::string& text);
  int Count() const { return static_cast<int>(mEntries.size()); }
  const std::vector<std::string>& Entries() const { return mEntries; }
  // The entry's text; empty for an index outside the list.
  std::string Text(int idx) const;
  int Selected() const { return mSelected; }
  std::string SelectedText() const { return Text(mSelected); }
  // An index outside the list selects nothing.
  void Select(int idx) { mSelected = (idx >= 0 && idx < Count()) ? idx : kNone; }
  // The first entry whose whole text equals text, ignoring letter case; kNone when none does.
  int FindExact(const char* text) const;

 private:
  std::vector<std::string> mEntries;
  int mSelected = kNone;
};

class preferences_model {
 public:
  // The dialog's drop-down lists, in the order they are laid out.
  static constexpr int kListIds[] = {
      preferences_ids::kDriverList,           preferences_ids::kOutputDeviceList,
      preferences_ids::kSampleRateList,       preferences_ids::kLeftChannelList,
      preferences_ids::kRightChannelList,     preferences_ids::kMidiInputList,
      preferences_ids::kMidiInputChannelList, preferences_ids::kMidiOutputList,
      preferences_ids::kMidiOutputChannelList};

  preferences_model();
  // The list with that id; an id that is no list gets a list of its own that nothing shows.
  combo_list& List(int id) { return mLists[id]; }
  const combo_list& List(int id) const;
  bool IsList(int id) const;
  bool DriverSettingsEnabled() const { return mDriverSettingsEnabled; }
  void EnableDriverSettings(bool enabled) { mDriverSettingsEnabled = enabled; }

 private:
  std::map<int, combo_list> mLists;
  bool mDriverSettingsEnabled = false;
};
