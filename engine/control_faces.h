#pragma once
// What the engine and the plug-in class ask of the editor's selectors and faders. The
// editor's controls implement these faces. Any thread may call them: a change the plug-in
// takes (a value handed back) happens at once, while what the control shows is posted from any
// thread but the editor's and appears at the editor's next turn.

class preset_selector_face {
 public:
  virtual ~preset_selector_face() = default;
  // Shows entry index; when it changed, the control hands its value to the plug-in.
  virtual void SetIndex(int index) = 0;
};

class selection_face {
 public:
  virtual ~selection_face() = default;
  virtual void SetSelection(int index) = 0;
};

class polyphony_face {
 public:
  virtual ~polyphony_face() = default;
  virtual void SetPolyphony(int voices) = 0;
};

class value_window_face {
 public:
  virtual ~value_window_face() = default;
  // The range of normalised values the fader accepts.
  virtual void SetValueWindow(double lower, double upper) = 0;
  virtual double WindowLower() const = 0;
  virtual double WindowUpper() const = 0;
};
