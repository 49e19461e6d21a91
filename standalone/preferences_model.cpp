// The preferences dialog's lists as data.
#include "preferences_model.h"

#include <algorithm>
#include <cctype>

// The index is the size after the push minus one, so the first entry added gets 0.
int combo_list::Add(const std::string& text) {
  mEntries.push_back(text);
  return Count() - 1;
}

std::string combo_list::Text(int idx) const {
  return (idx >= 0 && idx < Count()) ? mEntries[static_cast<size_t>(idx)] : std::string();
}

// A null text matches nothing. Entries of a different length are refused before any character is
// compared.
int combo_list::FindExact(const char* text) const {
  if (!text) return kNone;
  const std::string wanted(text);
  auto same = [&](const std::string& entry) {
    return entry.size() == wanted.size() &&
           std::equal(entry.begin(), entry.end(), wanted.begin(), [](char a, char b) {
             // The cast to unsigned char keeps negative char values away from std::tolower.
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (int i = 0; i < Count(); ++i)
    if (same(mEntries[static_cast<size_t>(i)])) return i;
  return kNone;
}

preferences_model::preferences_model() {
  // Inserts an empty list for every id, so the const List finds each of them.
  for (const int id : kListIds) mLists[id];
}

const combo_list& preferences_model::List(int id) const {
  // An unknown id gets one shared empty list, and nothing is inserted into the map.
  static const combo_list empty;
  auto it = mLists.find(id);
  return it != mLists.end() ? it->second : empty;
}

bool preferences_model::IsList(int id) const {
  // Checks the fixed ids, not the map, which the non-const List can grow with other ids.
  return std::find(std::begin(kListIds), std::end(kListIds), id) != std::end(kListIds);
}
