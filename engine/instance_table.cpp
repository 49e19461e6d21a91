/*
 * Keeps the process-wide set of live engine records: Register puts a new record in the first free
 * entry of a 200-entry table, or in the overflow vector once the table is full, and Unregister
 * removes and deletes it, then reports whether none remain. The table and a re-entrant lifecycle
 * mutex both come from process_wide helpers.
 */
#include "instance_table.h"

#include <algorithm>

#include "process_wide.h"

instance_record* shared_instance_table::Register() {
  // The table is nulled on the first registration only; later calls reuse entries freed by
  // Unregister.
  if (!cleared_once) {
    instance_table.fill(nullptr);
    cleared_once = true;
  }
  auto* record = new instance_record();
  auto free_entry = std::find(instance_table.begin(), instance_table.end(), nullptr);
  if (free_entry != instance_table.end())
    *free_entry = record;
  else
    overflow.push_back(record);
  return record;
}

bool shared_instance_table::Unregister(instance_record* record) {
  if (record) {
    auto entry = std::find(instance_table.begin(), instance_table.end(), record);
    // The record is searched for in both places; a null record deletes nothing and only reports
    // emptiness.
    if (entry != instance_table.end()) *entry = nullptr;
    overflow.erase(std::remove(overflow.begin(), overflow.end(), record), overflow.end());
    if (overflow.empty()) overflow.shrink_to_fit();  // nothing of the table outlives the last instance
    delete record;
  }
  return Empty();
}

bool shared_instance_table::Empty() const {
  return overflow.empty() &&
         std::all_of(instance_table.begin(), instance_table.end(), [](instance_record* r) { return r == nullptr; });
}

shared_instance_table& process_instances() { return process_wide<shared_instance_table>(); }

namespace {
struct lifecycle_lock_tag;
}  // namespace

std::recursive_mutex& instance_lifecycle_mutex() { return process_wide_mutex<lifecycle_lock_tag>(); }
