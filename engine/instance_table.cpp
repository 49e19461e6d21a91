#include "instance_table.h"

#include <algorithm>

instance_record* shared_instance_table::Register() {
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
    if (entry != instance_table.end()) *entry = nullptr;
    overflow.erase(std::remove(overflow.begin(), overflow.end(), record), overflow.end());
    delete record;
  }
  return Empty();
}

bool shared_instance_table::Empty() const {
  return overflow.empty() &&
         std::all_of(instance_table.begin(), instance_table.end(), [](instance_record* r) { return r == nullptr; });
}

shared_instance_table& process_instances() {
  static shared_instance_table table;
  return table;
}

std::recursive_mutex& instance_lifecycle_mutex() {
  static std::recursive_mutex m;
  return m;
}
