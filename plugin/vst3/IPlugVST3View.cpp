#include "IPlugVST3View.h"

#include <cstring>

#include "IGraphics.h"
#include "IPlugVST3.h"

using namespace Steinberg;

namespace {
constexpr const char* kX11 = "X11EmbedWindowID";
constexpr Linux::TimerInterval kRedrawMs = 40;  // the editor redraws 25 times a second
}  // namespace

// One run-loop turn of the view on the host's user-interface thread: the plug-in may call the
// host inside it, for this view.
class IPlugVST3View::turn {
 public:
  explicit turn(IPlugVST3View& view)
      : keep(&view), plug(view.mPlug), editor(plug ? plug->GetGUI() : nullptr),
        outer(plug ? plug->SwapTurnView(&view) : nullptr) {}
  ~turn() {
    if (plug) plug->SwapTurnView(outer);
  }
  turn(const turn&) = delete;
  turn& operator=(const turn&) = delete;

 private:
  IPtr<IPlugVST3View> keep;  // the host may drop its last reference inside a call we make to it
  plugin_ui_turn ui;
  IPlugVST3* plug;
  IGraphics::turn editor;  // a close inside the turn cancels the editor's press
  IPlugVST3View* outer;  // an enclosing turn's view (a host's menu loop turns ours), held there
};

IPlugVST3View::IPlugVST3View(IPlugVST3* plug) : mPlug(plug) {
  if (mPlug) mPlug->addRef();  // the plug-in lives as long as its views
}

IPlugVST3View::~IPlugVST3View() {
  removed();
  if (mPlug) {
    mPlug->RemoveView(this);
    mPlug->release();
  }
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type) {
  return (type && std::strcmp(type, kX11) == 0 && mPlug && mPlug->GetGUI()) ? kResultOk : kResultFalse;
}

// A view whose window could not be made says so, and holds nothing: no window, no run-loop
// handlers, and the editor stays with the view that held it.
tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type) {
  if (!mPlug || !mPlug->GetGUI() || !parent || !type || std::strcmp(type, kX11) != 0) return kResultFalse;
  try {
    auto window = std::make_shared<x11_editor_window>(mPlug->GetGUI());
    if (!window->Open(reinterpret_cast<unsigned long>(parent))) return kResultFalse;
    mWindow = std::move(window);
    if (plugFrame && plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&mRunLoop)) == kResultOk &&
        mRunLoop) {
      mRunLoop->registerEventHandler(this, mWindow->ConnectionFd());
      mRunLoop->registerTimer(this, kRedrawMs);
    }
    systemWindow = parent;
    return kResultOk;
  } catch (...) {
    removed();
    return kResultFalse;
  }
}

tresult PLUGIN_API IPlugVST3View::removed() {
  if (mRunLoop) {
    mRunLoop->unregisterTimer(this);
    mRunLoop->unregisterEventHandler(this);
    mRunLoop->release();
    mRunLoop = nullptr;
  }
  // Closed from here on; a turn whose event loop is on the stack frees the window when it returns.
  if (std::shared_ptr<x11_editor_window> window = std::move(mWindow)) window->Close();
  systemWindow = nullptr;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size) {
  if (!size || !mPlug || !mPlug->GetGUI()) return kResultFalse;
  *size = ViewRect(0, 0, mPlug->GetGUI()->Width(), mPlug->GetGUI()->Height());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize) {
  if (!newSize) return kResultOk;
  rect = *newSize;
  mResizeRequested = false;
  return kResultOk;
}

void PLUGIN_API IPlugVST3View::onFDIsSet(Linux::FileDescriptor) {
  // The user's clicks and keys: what they changed reaches the host at the end of this turn.
  turn t(*this);
  if (std::shared_ptr<x11_editor_window> window = mWindow) window->ProcessEvents();
  if (IsOpen() && mPlug) mPlug->OnUIThreadTick();
}

void PLUGIN_API IPlugVST3View::onTimer() {
  // The user-interface thread's tick: hand the host what the audio thread posted, then redraw
  // the dirty controls.
  turn t(*this);
  if (IsOpen() && mPlug) mPlug->OnUIThreadTick();
  if (std::shared_ptr<x11_editor_window> window = mWindow) window->Paint();
}

bool IPlugVST3View::RequestResize(int width, int height) {
  if (!plugFrame) return false;
  mResizeRequested = true;
  ViewRect r(0, 0, width, height);
  IPtr<IPlugVST3View> keep(this);  // the host may close and release the view inside
  IPtr<IPlugFrame> frame = plugFrame;
  frame->resizeView(this, &r);
  return true;
}
