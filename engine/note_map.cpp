// Pickup-group flags, freeing of unused arrays and the rebuild of an instance's note map.
#include "IPlugBase.h"
#include "vandril.h"

namespace df = data_format;

void vandril::MarkPickupGroupsInUse() {
  // The flags are atomic: no lock, so a pickup change on the audio thread never waits.
  if (!instance) return;
  for (int k = 1; k <= 5; ++k) instance->group_in_use[k - 1] = (pickup_a == k || pickup_b == k);
}

bool vandril::IsPickupGroupUsed(int group) {
  if (group < 1 || group > 5) return false;
  // On the audio thread without the lock (another instance is loading): say "used", which
  // only keeps an array loaded a while longer.
  bank_lock g(bank_lock::try_on_audio_thread);
  if (!g.owns()) return true;
  bool used = false;
  process_instances().ForEach([&](const instance_record& r) { used = used || r.group_in_use[group - 1]; });
  return used;
}

void vandril::FreeUnusedSamples() {
  std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
  shared_sample_bank& bank = process_bank();
  if (!bank.Loaded()) return;
  const shared_instance_table& table = process_instances();

  bool instrument_used[df::kMaxInstruments] = {};
  bool position_used[df::kStrings][df::kFrets] = {};
  table.ForEach([&](const instance_record& r) {
    for (int i = 0; i < df::kMaxInstruments; ++i) instrument_used[i] = instrument_used[i] || r.instrument_in_use[i];
    for (const note_slot& slot : r.note_slots) {
      const position_block* b = slot.block;
      if (b && b->string >= 0 && b->string < df::kStrings && b->fret >= 0 && b->fret < df::kFrets)
        position_used[b->string][b->fret] = true;
    }
  });

  for (int s = 0; s < df::kStrings; ++s) {
    for (int f = 0; f < df::kFrets; ++f) {
      if (position_used[s][f]) continue;
      for (int i = 0; i < bank.instrument_count && i < df::kMaxInstruments; ++i) {
        if (instrument_used[i]) continue;
        for (const auto& role : df::kRecordRoles) bank.sample_bank[i].blocks[s][f].records[role.slot].Free();
      }
    }
  }
  sample_reclaimer::Collect();
}

int vandril::LoadedInstrumentCount() {
  // The count is published atomically; the lock only makes a caller that may wait see the end
  // of an index load in progress. The audio thread does not wait for it.
  bank_lock g(bank_lock::try_on_audio_thread);
  return process_bank().Loaded() ? process_bank().instrument_count.load() : 0;
}

void vandril::SelectInstrument(int instrument) {
  if (!instance || instrument < 0 || instrument >= df::kMaxInstruments) return;
  {
    std::lock_guard<std::recursive_mutex> g(process_bank_mutex());
    if (selected_instrument >= 0 && selected_instrument < df::kMaxInstruments)
      instance->instrument_in_use[selected_instrument] = false;
    selected_instrument = instrument;
    instance->instrument_in_use[instrument] = true;
  }
  ReloadInstrument(true);
}

namespace {

// Last fret of string 1 before its first fret without a middle-layer first record.
int last_fret_of_string1(const instrument_record& inst) {
  for (int f = 0; f < df::kFrets; ++f) {
    bool any = false;
    for (int slot : df::kMiddleFirstSlots) any = any || inst.blocks[1][f].records[slot].file_offset != 0;
    if (!any) return f - 1;
  }
  return df::kFrets - 1;
}

}  // namespace

void vandril::RebuildNoteMap(bool load_samples) {
  // A rebuild without loading may come on the audio thread (a neck position from the host): it
  // only tries the lock, and when another instance holds it over a file load, the old map keeps
  // playing and a later block finishes the rebuild. A rebuild that loads takes the lock
  // wherever it runs, by design.
  bank_lock g(load_samples ? bank_lock::wait : bank_lock::try_on_audio_thread);
  if (!g.owns()) {
    note_map_rebuild_pending.store(true);
    return;
  }
  RebuildNoteMapLocked(load_samples);
  // Off the audio thread, free what earlier frees left waiting for a render to leave its block.
  if (!IPlugBase::OnAudioThread()) sample_reclaimer::Collect();
}

void vandril::CompletePendingRebuild() {
  if (!note_map_rebuild_pending.load(std::memory_order_relaxed)) return;
  // Called by the render: tries only, whatever thread it is.
  bank_lock g(bank_lock::try_only);
  if (g.owns()) RebuildNoteMapLocked(false);
}

void vandril::RebuildNoteMapLocked(bool load_samples) {
  note_map_rebuild_pending.store(false);
  shared_sample_bank& bank = process_bank();
  if (!bank.Loaded() || !instance) return;

  ResetVoices();
  if (dots_control) dots_control->Detach();
  if (active_dots_control) active_dots_control->Detach();
  note_map_stale = neck_drag_active;
  for (note_slot& slot : instance->note_slots) {
    slot.dot_shown = false;
    slot.block = nullptr;
  }
  MarkPickupGroupsInUse();

  if (load_samples) {
    MarkPickupGroupsInUse();
    int last = FindLastFret();
    if (last > 0) LoadAllStringSamples(0, last);
  }

  std::fill(std::begin(assigned_slots), std::end(assigned_slots), 0);
  instrument_record* inst = bank.Instrument(selected_instrument);
  if (!inst) return;
  const int x = FindLastFret();
  const int u = last_fret_of_string1(*inst);
  if (x <= 0) return;

  int p5 = neck_fret[1], p4 = neck_fret[2], p3 = neck_fret[3], p2 = neck_fret[4], p1 = neck_fret[5];
  if (p5 > 5) p4 = p4 + p5 - 5;
  if (p4 > 5) p3 = p3 + p4 - 5;
  if (p3 > 4) p2 = p2 + p3 - 4;
  if (p2 > 5) p1 = p1 + p2 - 5;
  for (int* p : {&p5, &p4, &p3, &p2, &p1})
    if (*p != 0 && *p + 4 > u) *p = u - 4;

  const struct {
    int string, first, last;
  } ranges[] = {{6, 0, 4}, {5, 0, p5 + 4}, {4, p5, p4 + 4}, {3, p4, p3 + 4},
                {2, p3, p2 + 3}, {1, p2, p1 + 4}, {0, p1, x}};
  int32_t& count = assigned_slots[selected_instrument];
  for (const auto& r : ranges) {
    for (int f = r.first; f <= r.last && count < 128; ++f) {
      // A fret off the neck (too few frets for the clamp) keeps its slot but plays nothing,
      // so every other slot still plays its own pitch.
      instance->note_slots[count].block = (f >= 0 && f < df::kFrets) ? &inst->blocks[r.string][f] : nullptr;
      ++count;
    }
  }

  for (note_slot& slot : instance->note_slots) {
    slot.dot_shown = false;
    for (int k = 0; k < 8; ++k) slot.records[k] = nullptr;
  }
  if (dots_control) dots_control->Attach(instance->note_slots);
  if (active_dots_control) active_dots_control->Attach(instance->note_slots);
}
