#pragma once
// The editor view a VST3 host embeds: the editor's window as a child of the host's window.
// The host may close or release the view inside any call the view's turn makes to it (its context
// menu's popup, an edit, a restart, a resize): a turn holds the view and its window until it
// returns, and a view closed inside it draws and reports nothing more.
#include <memory>

#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/common/pluginview.h"
#include "x11_editor_window.h"

class IPlugVST3;

class IPlugVST3View : public Steinberg::CPluginView,
                      public Steinberg::Linux::IEventHandler,
                      public Steinberg::Linux::ITimerHandler {
 public:
  explicit IPlugVST3View(IPlugVST3* plug);
  ~IPlugVST3View() override;

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }

  // Run-loop callbacks.
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
  void PLUGIN_API onTimer() override;

  // Asks the host frame for a new size; false without a frame.
  bool RequestResize(int width, int height);
  // Attached with a window of its own, and not removed since.
  bool IsOpen() const { return mWindow != nullptr; }

  OBJ_METHODS(IPlugVST3View, Steinberg::CPluginView)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::IEventHandler)
    DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
  END_DEFINE_INTERFACES(Steinberg::CPluginView)
  REFCOUNT_METHODS(Steinberg::CPluginView)

 private:
  class turn;

  IPlugVST3* mPlug;
  bool mResizeRequested = false;
  // Shared with a turn whose event loop is on the stack, so that a close inside it frees nothing
  // that loop still reads.
  std::shared_ptr<x11_editor_window> mWindow;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
};
