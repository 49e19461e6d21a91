#pragma once
// The kit's editor object: a fixed-size surface that owns its controls, draws them, routes
// mouse and key events to them, redraws dirty controls on its timer, and shows pop-up menus,
// message boxes and value-entry boxes inside itself. Every call is made on the editor thread,
// the thread that made the editor, except SetParameterFromPlug, which any thread may call:
// elsewhere it posts to the controls, and the timer applies what was posted before it draws.
// Controls are attached while the editor is built, before another thread can reach it; they
// live as long as the editor, so a post never reaches a control that is gone.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IControl.h"
#include "IPopupMenu.h"
#include "modal_overlay.h"
#include "module_resources.h"
#include "open_url.h"

class IPlugBase;
class rgba_surface;

class IGraphics {
 public:
  IGraphics(IPlugBase* plug, int width, int height, int refreshFPS = 25);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  IPlugBase* GetPlug() const { return mPlug; }
  const rgba_surface& Surface() const { return *mSurface; }

  // ---- bitmaps ----
  // Names are read relative to the resource root when one is set.
  void SetResourceRoot(const std::string& root) { mResourceRoot = root; }
  // Bitmaps carried by the module; a name found there is not read from disk.
  void SetModuleResources(module_resource_table table) { mResources = table; }
  // A record without image when the file cannot be read.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHoriz = false);
  // Leaves bitmap unchanged when the file cannot be read.
  bool LoadPNG(const char* path, IBitmap& bitmap, int nStates = 1, bool framesAreHoriz = false);

  // ---- controls ----
  // Control 0: the background bitmap over the whole editor, copied without blending.
  void AttachBackground(int id, const char* name);
  // Takes ownership; returns the control's index.
  int AttachControl(IControl* control);
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) {
    return (idx >= 0 && idx < NControls()) ? mControls[static_cast<size_t>(idx)].get() : nullptr;
  }
  // Every control bound to the parameter shows the value (normalised or plain). Any thread.
  virtual void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  bool OnEditorThread() const { return std::this_thread::get_id() == mThread; }
  // A control posted a change for the next turn (any thread).
  void NotePost() { mPosted.store(true, std::memory_order_release); }
  void SetAllControlsDirty();
  void HandleMouseOver(bool canHandle) { mHandleMouseOver = canHandle; }
  bool CanHandleMouseOver() const { return mHandleMouseOver; }
  // Index of the topmost visible, not grayed control hit at x, y; -1 for none.
  int GetMouseControlIdx(int x, int y);

  // ---- drawing, for the controls' Draw ----
  bool DrawBitmap(IBitmap* bitmap, IRECT* rect, int srcX, int srcY, const IChannelBlend* blend);
  // 1-based frame; frame 1 for a one-frame bitmap.
  bool DrawBitmap(IBitmap* bitmap, IRECT* rect, int frame = 1, const IChannelBlend* blend = nullptr);
  bool DrawIText(IText* text, const char* str, IRECT* rect);

  // ---- events from a front end or the headless driver ----
  void OnMouseDown(int x, int y, const IMouseMod& mod);
  void OnMouseUp(int x, int y, const IMouseMod& mod);
  // Pointer moved with a button held: drags the captured control.
  void OnMouseDrag(int x, int y, const IMouseMod& mod);
  void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  // Pointer moved with no button held.
  void OnMouseOver(int x, int y, const IMouseMod& mod);
  void OnMouseOut();
  void OnMouseWheel(int x, int y, const IMouseMod& mod, int d);
  bool OnKeyDown(int x, int y, int key);
  // The window closes. Between the editor's turns, a captured control gets its release; inside
  // one (the host closed the editor inside a call the editor made to it) the press is cancelled
  // and changes nothing more. Either way the press's gesture ends, once.
  void OnWindowClose();
  // The press's release went elsewhere (a host's menu grabbed the pointer, the window was
  // unmapped under it): the press is cancelled, keeping what the user changed, and its gesture
  // ends. An open box ends its press itself.
  void CancelPress();
  IControl* CapturedControl() const { return mCapture; }

  // One turn of the editor's front end (or of a view that hosts it): a close that comes while
  // one is on the stack came inside a call the editor made.
  class turn {
   public:
    explicit turn(IGraphics* graphics) : mGraphics(graphics) {
      if (mGraphics) ++mGraphics->mTurns;
    }
    ~turn() {
      if (mGraphics) --mGraphics->mTurns;
    }
    turn(const turn&) = delete;
    turn& operator=(const turn&) = delete;

   private:
    IGraphics* mGraphics;
  };

  // ---- windows ----
  // Windows that show this editor, in the order they opened. The newest holds it: only that one
  // takes input, redraws and runs boxes; the others show nothing further until a close hands
  // the editor back to the newest that is left. A new window ends the press the old one held,
  // keeping what the user changed: that press's release no longer reaches the editor.
  void AddWindow(const void* window);
  void RemoveWindow(const void* window);
  bool HeldBy(const void* window) const { return !mWindows.empty() && mWindows.back() == window; }
  // Counts the changes of holder, from 1.
  unsigned HolderChanges() const { return mHolderChanges; }

  // ---- painting ----
  // The timer tick: applies what other threads posted, then redraws around every dirty
  // control; returns the region drawn.
  IRECT OnTimer();
  // Applies what was posted and draws every visible control in attach order (and an open menu
  // or box on top).
  void PaintAll();
  // The region drawn since the last call, for a front end to show.
  IRECT TakeInvalidRegion();

  // ---- pop-up menus and message boxes ----
  // Shows the menu in the editor and returns it with the chosen item (-1 for none).
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect);
  // Returns IDOK, IDCANCEL, IDYES or IDNO.
  int ShowMessageBox(const char* text, const char* caption, int type);
  // The value-entry box over the control, prefilled with its parameter's plain value at the
  // parameter's display precision; accepted text goes to the control's TextFromTextEntry.
  // Nothing happens for a control without a parameter.
  void PromptUserInput(IControl* control);
  // The front end's modal loop: runs events until the open menu or box is answered. Without
  // one, menus answer -1 and boxes their cancel answer at once. With several windows on one
  // editor, the one handling input sets its own, so a box runs the loop of the window it opened
  // in; a window that closes clears only its own.
  void SetModalLoop(std::function<void()> loop, const void* owner = nullptr) {
    mModalLoop = std::move(loop);
    mModalOwner = owner;
  }
  void ClearModalLoop(const void* owner) {
    if (mModalOwner == owner) SetModalLoop(nullptr);
  }
  const modal_overlay* OpenModal() const { return mModal.get(); }

  // ---- links ----
  bool OpenURL(const char* url, const char* msgWindowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsgOnFailure = nullptr, bool skipConnectionTest = false);
  void SetConnectionTest(open_url::connected_fn test) { mConnected = std::move(test); }
  void SetSpawn(open_url::spawn_fn spawn) { mSpawn = std::move(spawn); }

 private:
  void drawControl(IControl* c, const IRECT& clip);
  void drawModal();
  void syncParamControls();
  // The controls take what other threads posted to them.
  void applyPosts();
  // Draws what lies under the open overlay again, then the overlay.
  void repaintModal();
  // Returns the answer; text receives a value-entry box's text.
  int runModal(modal_overlay overlay, std::string* text = nullptr);
  void pressControl(IControl* c, int x, int y, const IMouseMod& mod, bool dbl);
  // The host's edit gesture around a press, for the control's parameter and its partner's.
  void beginGesture(IControl* c);
  void endGesture(IControl* c);
  void endHeldPress(IControl* c);
  // Takes the capture from c, if c still has it, and ends its press: with its release, or
  // cancelled (lost, or closed inside the editor's own call); then the gesture. Whatever the
  // release calls sees no press left to end.
  enum press_end { kReleased, kLost, kClosedInside };
  void endPress(IControl* c, press_end how, int x, int y, const IMouseMod& mod);
  IRECT bounds() const { return IRECT(0, 0, mWidth, mHeight); }
  bool mayPaint() const;

  IPlugBase* mPlug;
  const std::thread::id mThread = std::this_thread::get_id();
  std::atomic<bool> mPosted{false};
  int mWidth, mHeight, mFPS;
  std::unique_ptr<rgba_surface> mSurface;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::string mResourceRoot;
  module_resource_table mResources;
  IRECT mClip, mInvalid;
  IControl* mCapture = nullptr;
  int mTurns = 0;
  std::vector<const void*> mWindows;
  unsigned mHolderChanges = 1;
  IControl* mMouseOver = nullptr;
  int mMouseX = 0, mMouseY = 0;
  bool mHandleMouseOver = false;
  bool mSwallowRelease = false;
  // The pressed control's button came up while a box it opened was still open.
  bool mHeldRelease = false;
  int mHeldX = 0, mHeldY = 0;
  IMouseMod mHeldMod;
  std::unique_ptr<modal_overlay> mModal;
  std::function<void()> mModalLoop;
  const void* mModalOwner = nullptr;
  open_url::connected_fn mConnected = open_url::SystemIsConnected;
  open_url::spawn_fn mSpawn = open_url::Spawn;
};
