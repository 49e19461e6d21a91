#pragma once
// Process-wide table of live engines: each one's note map and the flags that decide which
// sample arrays stay loaded.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sample_bank.h"

// What a note-on puts in a note slot's records: the stroke pair of each pickup, the two
// damping records of a muted note and the harmonic record. The entries between stay null.
enum chosen_record {
  kPickupADown = 0,
  kPickupAUp = 1,
  kDampingFirst = 2,
  kDampingSecond = 4,
  kPickupBDown = 6,
  kPickupBUp = 7,
  kHarmonicRecord = 18,
};

struct note_slot {
  position_block* block = nullptr;   // string and fret that plays the note; null = not playable
  sample_record* records[20] = {};   // recordings chosen by the last note-on
  std::atomic<bool> dot_shown{false};  // written by the audio thread, read by the editor's dots
};

struct instance_record {
  note_slot note_slots[128] = {};    // slot n serves MIDI note n + 35
  // Pickup groups 1..5. Written without the bank lock (a "Selected Pickup" change may come on
  // the audio thread), read under it; a stale read only keeps or frees an array a block late,
  // which the reclaimer makes safe.
  std::atomic<bool> group_in_use[5] = {};
  bool instrument_in_use[data_format::kMaxInstruments] = {};
};

constexpr int kInstanceTableSize = 200;

struct shared_instance_table {
  std::array<instance_record*, kInstanceTableSize> instance_table{};
  bool cleared_once = false;
  // Records of live engines that found the table full: they still count for what stays
  // loaded, and the bank lives until they are gone too.
  std::vector<instance_record*> overflow;

  // Enters a new zero-filled record (first free entry, else overflow) and returns it.
  instance_record* Register();
  // Removes and frees the record. True when no live record is left.
  bool Unregister(instance_record* record);
  bool Empty() const;
  // Calls f(record) for every live record.
  template <class F>
  void ForEach(F&& f) const {
    for (instance_record* r : instance_table)
      if (r) f(*r);
    for (instance_record* r : overflow) f(*r);
  }
};

// The one table of the process; guarded by process_bank_mutex().
shared_instance_table& process_instances();

// Held for a whole instance construction and for the bank part of a destruction, so the two
// never overlap on the shared bank. Re-entrant.
std::recursive_mutex& instance_lifecycle_mutex();
