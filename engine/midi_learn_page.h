#pragma once

// What the engine and the plug-in class need of the MIDI CC page: whether it is open, whether a
// field waits for a controller, handing that field the controller, and closing the page as the
// Escape key does.
//
// IsPageOpen and HasArmedField are read on the audio or MIDI thread without a lock;
// ApplyLearnedCC runs there too (the page takes the plug-in lock itself). PressEscape runs on
// the user-interface thread.
class midi_learn_page {
 public:
  virtual ~midi_learn_page() = default;
  virtual bool IsPageOpen() = 0;
  virtual bool HasArmedField() = 0;
  virtual void ApplyLearnedCC(int controller, bool force) = 0;
  // Closes an open page, entering its fields into the controller map; nothing when closed.
  virtual void PressEscape() {}
};
