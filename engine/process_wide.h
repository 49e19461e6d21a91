#pragma once
// Process-wide engine state that is built on first use and never destroyed.
//
// A host may keep instances in its own globals and call exit(): their destructors then run
// during static destruction, possibly after this module's own statics. What an instance's
// destructor reaches (the bank, the instance table, the reclaimer and their locks) must still
// be there, so it lives in static storage without a destructor. Its heap parts are given back
// when the last instance goes, so nothing is left allocated once the module unloads.
#include <mutex>
#include <new>

// Tag tells apart objects of one type, such as two locks.
template <class T, class Tag = T>
T& process_wide() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const object = new (storage) T();
  return *object;
}

// A process-wide re-entrant lock of its own for each Tag.
template <class Tag>
std::recursive_mutex& process_wide_mutex() {
  return process_wide<std::recursive_mutex, Tag>();
}
