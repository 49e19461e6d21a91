#pragma once
// The host's side of an open editor: a mapped X11 window on a connection of the host's own, the
// plug-in's view attached to it through a plug frame, and the frame's run loop, turned by hand.
#include <string>

#include "vst3_host.h"

namespace vst3_host {

class editor_host {
 public:
  editor_host() = default;
  ~editor_host() { Close(); }
  editor_host(const editor_host&) = delete;
  editor_host& operator=(const editor_host&) = delete;

  // False, with the reason, without a display or when the view does not attach.
  bool Open(Steinberg::Vst::IEditController* controller, std::string* why);
  // removed(), the frame let go, the window destroyed.
  void Close();
  // One turn of the host's run loop on this thread: the ready event handlers, then the timers.
  void Turn();
  // Waits at most ms for one of the view's event descriptors to become readable.
  void WaitForEvents(int ms);

  // The host's connection and the view's own window inside the host's (0 while closed).
  void* Connection() const { return display; }
  unsigned long ViewWindow() const;
  // The plug-in's view while open.
  Steinberg::IPlugView* View() const { return view; }

 private:
  void* display = nullptr;
  unsigned long parent = 0;
  IPtr<Steinberg::IPlugView> view;
  IPtr<plug_frame> frame;
};

}  // namespace vst3_host
