#pragma once

// What the engine needs of the MIDI CC page: whether it is open and whether a field waits
// for a controller.
class midi_learn_page {
 public:
  virtual ~midi_learn_page() = default;
  virtual bool IsPageOpen() = 0;
  virtual bool HasArmedField() = 0;
  virtual void ApplyLearnedCC(int controller, bool force) = 0;
};
