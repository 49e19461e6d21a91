#pragma once
#include "critical_section.h"

struct note_slot;

// The face of a neck-dots control that the engine sees: a pointer into the engine's note
// slots, guarded by the control's own lock, which the engine clears while it rebuilds the map.
class note_table_link {
 public:
  virtual ~note_table_link() = default;

  void Attach(note_slot* slots) {
    bool attached;
    {
      critical_section_guard g(lock);
      note_slots = slots;
      attached = slots != nullptr;
    }
    if (attached) MarkForRedraw();
  }
  void Detach() { Attach(nullptr); }

  critical_section lock;
  note_slot* note_slots = nullptr;

  // Marks the control for redraw.
  virtual void MarkForRedraw() {}
};
