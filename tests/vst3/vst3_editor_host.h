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

  // False, with the reason, without a display or when the view does not attach. The host's
  // window stands at x, y on the screen.
  bool Open(Steinberg::Vst::IEditController* controller, std::string* why, int x = 0, int y = 0);
  // removed(), the frame let go, the window destroyed.
  void Close();
  // The host closes the editor, as it may from inside any call the plug-in makes to it:
  // removed(); with release also the frame let go and the host's last reference to the view
  // dropped. The host's window stays, for a later Reattach.
  void CloseView(bool release);
  // A new view of the controller attached to the same window, as a host that opens the editor
  // again; false, with the reason, when it does not attach.
  bool Reattach(Steinberg::Vst::IEditController* controller, std::string* why);
  // The host's run loop, to set how it calls the view.
  plug_frame* Frame() const { return frame; }
  // One turn of the host's run loop on this thread: the ready event handlers, then the timers.
  void Turn();
  // Waits at most ms for one of the view's event descriptors to become readable.
  void WaitForEvents(int ms);

  // The host's connection, its window, and the view's own window inside it (0 while closed).
  void* Connection() const { return display; }
  unsigned long HostWindow() const { return parent; }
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
