/*
 * Opens an X11 connection and a mapped host window, then attaches a view made by the controller to
 * it through a new plug frame. CloseView and Reattach drop and recreate the view while the window
 * stays. Turn and WaitForEvents drive the frame's handlers and timers by hand, and do nothing once
 * no frame is held. Without X11, Open and Reattach fail with a reason and the rest do nothing.
 */
#include "vst3_editor_host.h"

#include <poll.h>

#include <cstdlib>

#if VARNIX_TEST_X11
#include <X11/Xlib.h>
#endif

namespace vst3_host {

using namespace Steinberg;

#if VARNIX_TEST_X11
bool editor_host::Open(Vst::IEditController* controller, std::string* why, int x, int y) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    *why = "DISPLAY is unset; run under xvfb-run";
    return false;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    *why = std::string("cannot open ") + name;
    return false;
  }
  display = d;
  parent = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 1250, 550, 0, 0, 0);
  XMapWindow(d, parent);
  XSync(d, False);
  return Reattach(controller, why);
}

bool editor_host::Reattach(Vst::IEditController* controller, std::string* why) {
  // Any earlier view gets removed() and lets go of its frame before the new view and frame replace
  // it; on the first call no view is held, so this returns at once.
  CloseView(true);
  view = IPtr<IPlugView>(controller->createView("editor"), false);
  frame = IPtr<plug_frame>(new plug_frame, false);
  // A view that attaches but registers no timer with the frame also counts as a failed attach.
  if (!view || view->setFrame(frame) != kResultOk ||
      view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk ||
      frame->timers.empty()) {
    *why = "the editor view did not attach to the host's window";
    return false;
  }
  return true;
}

unsigned long editor_host::ViewWindow() const {
  if (!display) return 0;
  Window root_return = 0, parent_return = 0, *list = nullptr;
  unsigned int count = 0;
  XQueryTree(static_cast<Display*>(display), parent, &root_return, &parent_return, &list, &count);
  // The first child of the host window is taken as the view's window; 0 when the window has none.
  const Window child = count > 0 ? list[0] : 0;
  if (list) XFree(list);
  return child;
}

void editor_host::CloseView(bool release) {
  if (!view) return;
  view->removed();
  // Without release the view keeps its frame.
  if (!release) return;
  view->setFrame(nullptr);
  view = nullptr;
}

void editor_host::Close() {
  CloseView(true);
  frame = nullptr;
  if (display) {
    XDestroyWindow(static_cast<Display*>(display), parent);
    XCloseDisplay(static_cast<Display*>(display));
    display = nullptr;
  }
}
#else
bool editor_host::Open(Vst::IEditController*, std::string* why, int, int) {
  *why = "the tests were built without X11";
  return false;
}
void editor_host::Close() {}
void editor_host::CloseView(bool) {}
bool editor_host::Reattach(Vst::IEditController*, std::string* why) {
  *why = "the tests were built without X11";
  return false;
}
unsigned long editor_host::ViewWindow() const { return 0; }
#endif

void editor_host::Turn() {
  if (!frame) return;
  frame->PollHandlers();
  frame->FireTimers();
}

void editor_host::WaitForEvents(int ms) {
  if (!frame) return;
  // Each handler is polled in turn, so the whole wait can last ms times the number of handlers.
  for (const auto& h : frame->handlers) {
    pollfd p{h.fd, POLLIN, 0};
    poll(&p, 1, ms);
  }
}

}  // namespace vst3_host
