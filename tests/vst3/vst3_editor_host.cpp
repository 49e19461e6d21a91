#include "vst3_editor_host.h"

#include <cstdlib>

#if VARNIX_TEST_X11
#include <X11/Xlib.h>
#endif

namespace vst3_host {

using namespace Steinberg;

#if VARNIX_TEST_X11
bool editor_host::Open(Vst::IEditController* controller, std::string* why) {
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
  parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1250, 550, 0, 0, 0);
  XMapWindow(d, parent);
  XSync(d, False);
  view = IPtr<IPlugView>(controller->createView("editor"), false);
  frame = IPtr<plug_frame>(new plug_frame, false);
  if (!view || view->setFrame(frame) != kResultOk ||
      view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk ||
      frame->timers.empty()) {
    *why = "the editor view did not attach to the host's window";
    return false;
  }
  return true;
}

void editor_host::Close() {
  if (view) {
    view->removed();
    view->setFrame(nullptr);
    view = nullptr;
  }
  frame = nullptr;
  if (display) {
    XDestroyWindow(static_cast<Display*>(display), parent);
    XCloseDisplay(static_cast<Display*>(display));
    display = nullptr;
  }
}
#else
bool editor_host::Open(Vst::IEditController*, std::string* why) {
  *why = "the tests were built without X11";
  return false;
}
void editor_host::Close() {}
#endif

void editor_host::Turn() {
  if (!frame) return;
  frame->PollHandlers();
  frame->FireTimers();
}

}  // namespace vst3_host
