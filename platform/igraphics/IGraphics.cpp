// The editor object: control list, hit tests and capture, gestures, redraw, modal overlays and
// links.
#include "IGraphics.h"

#include <algorithm>
#include <charconv>

#include "IBitmapControl.h"
#include "IPlugBase.h"
#include "png_io.h"
#include "rgba_surface.h"
#include "text_renderer.h"

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int refreshFPS)
    : mPlug(plug), mWidth(width), mHeight(height), mFPS(refreshFPS),
      mSurface(std::make_unique<rgba_surface>(width, height)), mClip(0, 0, width, height) {}

IGraphics::~IGraphics() = default;

bool IGraphics::mayPaint() const { return !IPlugBase::OnAudioThread(); }

// ---- bitmaps ----

bool IGraphics::LoadPNG(const char* path, IBitmap& bitmap, int nStates, bool framesAreHoriz) {
  if (!path) return false;
  auto image = std::make_shared<rgba_image>();
  if (!png_io::DecodeFile(path, *image)) return false;
  const int w = image->width, h = image->height;
  bitmap = IBitmap(std::move(image), w, h, nStates, framesAreHoriz);
  return true;
}

IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool framesAreHoriz) {
  IBitmap bitmap;
  if (!name) return bitmap;
  if (const module_resource* r = mResources.Find(name)) {
    auto image = std::make_shared<rgba_image>();
    if (png_io::Decode(r->data, r->size, *image)) {
      const int w = image->width, h = image->height;
      bitmap = IBitmap(std::move(image), w, h, nStates, framesAreHoriz);
    }
    return bitmap;
  }
  const std::string path = (mResourceRoot.empty() || name[0] == '/') ? name : mResourceRoot + "/" + name;
  LoadPNG(path.c_str(), bitmap, nStates, framesAreHoriz);
  return bitmap;
}

// ---- controls ----

void IGraphics::AttachBackground(int id, const char* name) {
  IBitmap bitmap = LoadIBitmap(id, name);
  auto* bg = new IBitmapControl(mPlug, 0, 0, -1, bitmap, IChannelBlend(IChannelBlend::kBlendClobber));
  bg->GetRECT()->R = mWidth;
  bg->GetRECT()->B = mHeight;
  bg->SetTargetArea(*bg->GetRECT());
  bg->mGraphics = this;
  mControls.emplace(mControls.begin(), bg);
}

int IGraphics::AttachControl(IControl* control) {
  control->mGraphics = this;
  mControls.emplace_back(control);
  return NControls() - 1;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
  if (!normalized) {
    IParam* p = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!p) return;
    const double range = p->GetMax() - p->GetMin();
    value = range != 0.0 ? std::clamp((value - p->GetMin()) / range, 0.0, 1.0) : 0.0;
  }
  for (auto& c : mControls)
    if (c->ParamIdx() == paramIdx) c->SetValueFromPlug(value);
}

void IGraphics::SetAllControlsDirty() {
  for (auto& c : mControls) c->SetDirty(false);
}

int IGraphics::GetMouseControlIdx(int x, int y) {
  for (int i = NControls() - 1; i >= 0; --i) {
    IControl* c = mControls[static_cast<size_t>(i)].get();
    if (!c->IsHidden() && !c->IsGrayed() && c->IsHit(x, y)) return i;
  }
  return -1;
}

// ---- drawing ----

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* rect, int srcX, int srcY, const IChannelBlend* blend) {
  if (!bitmap || !rect || !bitmap->mData) return false;
  mSurface->Blit(*bitmap->mData, *rect, srcX, srcY, mClip, blend ? *blend : IChannelBlend());
  return true;
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* rect, int frame, const IChannelBlend* blend) {
  if (!bitmap || !rect || !bitmap->mData) return false;
  int srcX = 0, srcY = 0;
  if (bitmap->N > 1 && frame > 1) {
    if (bitmap->mFramesAreHorizontal)
      srcX = bitmap->W * (frame - 1) / bitmap->N;
    else
      srcY = bitmap->H * (frame - 1) / bitmap->N;
  }
  return DrawBitmap(bitmap, rect, srcX, srcY, blend);
}

bool IGraphics::DrawIText(IText* text, const char* str, IRECT* rect) {
  if (!text || !str || !rect) return false;
  return text_renderer::Draw(*mSurface, *text, str, *rect, mClip);
}

void IGraphics::drawControl(IControl* c, const IRECT& clip) {
  mClip = clip;
  c->Draw(this);
  mClip = bounds();
}

void IGraphics::drawModal() {
  if (!mModal) return;
  mModal->Draw(*mSurface);
  IRECT b = mModal->Bounds();
  mInvalid = mInvalid.Union(IRECT(b.L, b.T, b.R + 3, b.B + 3).Intersect(bounds()));
}

void IGraphics::repaintModal() {
  if (!mModal) return;
  const IRECT b = mModal->Bounds();
  const IRECT region = IRECT(b.L, b.T, b.R + 3, b.B + 3).Intersect(bounds());  // with the shadow
  if (!region.Empty())
    for (auto& c : mControls)
      if (!c->IsHidden() && c->GetRECT()->Intersects(region)) drawControl(c.get(), region);
  drawModal();
}

// ---- painting ----

void IGraphics::applyPosts() {
  if (!mPosted.exchange(false, std::memory_order_acq_rel)) return;
  for (auto& c : mControls) c->TakePosts();
}

// Parameters restored on another thread reach the controls here, on the editor's thread. A
// value posted while this reads the parameters is newer: it stays for the next turn.
void IGraphics::syncParamControls() {
  if (!mPlug || !mPlug->TakeParamControlsStale()) return;
  for (int i = 0; i < mPlug->NParams(); ++i) {
    IParam* p = mPlug->GetParam(i);
    if (!p) continue;
    const double value = p->GetNormalized();
    for (auto& c : mControls)
      if (c->ParamIdx() == i) c->ShowValueFromPlug(value);
  }
}

IRECT IGraphics::OnTimer() {
  IRECT drawn;
  if (!mayPaint()) return drawn;
  applyPosts();
  syncParamControls();
  for (auto& dirty : mControls) {
    if (!dirty->IsDirty()) continue;
    const IRECT region = dirty->GetRECT()->Intersect(bounds());
    if (region.W() > 0 && region.H() > 0) {
      for (auto& c : mControls)
        if (!c->IsHidden() && c->GetRECT()->Intersects(region)) drawControl(c.get(), region);
      drawn = drawn.Union(region);
    }
    dirty->SetClean();
  }
  if (mModal && !drawn.Empty()) drawModal();
  mInvalid = mInvalid.Union(drawn);
  return drawn;
}

void IGraphics::PaintAll() {
  if (!mayPaint()) return;
  applyPosts();
  syncParamControls();
  for (auto& c : mControls)
    if (!c->IsHidden()) drawControl(c.get(), bounds());
  drawModal();
  mInvalid = bounds();
}

IRECT IGraphics::TakeInvalidRegion() {
  IRECT r = mInvalid;
  mInvalid = IRECT();
  return r;
}

// ---- events ----

void IGraphics::OnMouseDown(int x, int y, const IMouseMod& mod) {
  turn t(this);
  mMouseX = x;
  mMouseY = y;
  if (mModal) {
    mModal->Press(x, y);
    mSwallowRelease = true;
    return;
  }
  if (mCapture) return;  // a second button while one is held
  const int idx = GetMouseControlIdx(x, y);
  if (idx < 0) return;
  IControl* c = GetControl(idx);
  // A host may show its own menu for the parameter instead: then the control gets no press.
  if (mod.R && !mod.L && c->ParamIdx() >= 0 && mPlug && mPlug->HostTakesRightPress(c->ParamIdx(), x, y)) return;
  pressControl(c, x, y, mod, false);
}

void IGraphics::endPress(IControl* c, press_end how, int x, int y, const IMouseMod& mod) {
  if (!c || mCapture != c) return;
  mCapture = nullptr;
  mHeldRelease = false;
  if (how == kReleased) {
    IMouseMod m = mod;
    c->OnMouseUp(x, y, &m);
  } else {
    c->OnPressCancelled(how == kLost);
  }
  // Even when the release closed the editor: the edit it came in still ends.
  endGesture(c);
}

// A box the press opened was answered by a key after the button had come up: no release is
// left to end the press, so it ends now. (A box answered by a click leaves that click's
// release to end it.)
void IGraphics::endHeldPress(IControl* c) {
  if (!mHeldRelease) return;
  mHeldRelease = false;
  if (mCapture != c || mSwallowRelease) return;
  endPress(c, kReleased, mHeldX, mHeldY, mHeldMod);
}

// Captures the control and hands it the press inside the host's edit gesture; the release that
// follows (or a box answered meanwhile) ends the gesture. A close inside any of it has ended the
// press already: the control then gets nothing more.
void IGraphics::pressControl(IControl* c, int x, int y, const IMouseMod& mod, bool dbl) {
  c->mPressValue = c->mValue;
  if (IControl* partner = c->GetPartner()) partner->mPressValue = partner->mValue;
  mCapture = c;
  mHeldRelease = false;
  beginGesture(c);
  if (mCapture != c) return;
  IMouseMod m = mod;
  if (dbl)
    c->OnMouseDblClick(x, y, &m);
  else
    c->OnMouseDown(x, y, &m);
  if (mCapture == c) endHeldPress(c);
}

void IGraphics::beginGesture(IControl* c) {
  if (!mPlug) return;
  if (c->ParamIdx() >= 0) mPlug->BeginInformHostOfParamChange(c->ParamIdx());
  if (c->GetPartner() && c->GetPartner()->ParamIdx() >= 0)
    mPlug->BeginInformHostOfParamChange(c->GetPartner()->ParamIdx());
}

void IGraphics::endGesture(IControl* c) {
  if (!mPlug) return;
  if (c->ParamIdx() >= 0) mPlug->EndInformHostOfParamChange(c->ParamIdx());
  if (c->GetPartner() && c->GetPartner()->ParamIdx() >= 0)
    mPlug->EndInformHostOfParamChange(c->GetPartner()->ParamIdx());
}

void IGraphics::OnMouseUp(int x, int y, const IMouseMod& mod) {
  turn t(this);
  mMouseX = x;
  mMouseY = y;
  if (mModal) {
    // Either the release of a press on the box or that of the press that opened it.
    if (mSwallowRelease) {
      mSwallowRelease = false;
    } else if (mCapture) {
      mHeldRelease = true;
      mHeldX = x, mHeldY = y, mHeldMod = mod;
    }
    return;
  }
  const bool swallowed = mSwallowRelease;
  mSwallowRelease = false;
  // The release that answered a menu or box is not a click on the control; it still ends the
  // control's press.
  endPress(mCapture, swallowed ? kLost : kReleased, x, y, mod);
}

void IGraphics::OnMouseDrag(int x, int y, const IMouseMod& mod) {
  turn t(this);
  const int dX = x - mMouseX, dY = y - mMouseY;
  mMouseX = x;
  mMouseY = y;
  if (mModal) {
    mModal->Hover(x, y);
    repaintModal();
    return;
  }
  if (!mCapture || (dX == 0 && dY == 0)) return;
  IMouseMod m = mod;
  mCapture->OnMouseDrag(x, y, dX, dY, &m);
}

void IGraphics::OnMouseDblClick(int x, int y, const IMouseMod& mod) {
  turn t(this);
  if (mModal || mCapture) return OnMouseDown(x, y, mod);
  const int idx = GetMouseControlIdx(x, y);
  if (idx < 0) return;
  IControl* c = GetControl(idx);
  if (c->MouseDblAsSingleClick()) return OnMouseDown(x, y, mod);
  mMouseX = x;
  mMouseY = y;
  pressControl(c, x, y, mod, true);
}

void IGraphics::OnMouseOver(int x, int y, const IMouseMod& mod) {
  mMouseX = x;
  mMouseY = y;
  if (mModal) {
    mModal->Hover(x, y);
    repaintModal();
    return;
  }
  if (!mHandleMouseOver || mCapture) return;
  const int idx = GetMouseControlIdx(x, y);
  IControl* c = GetControl(idx);
  if (mMouseOver && mMouseOver != c) mMouseOver->OnMouseOut();
  mMouseOver = c;
  IMouseMod m = mod;
  if (c) c->OnMouseOver(x, y, &m);
}

void IGraphics::OnMouseOut() {
  if (mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::OnMouseWheel(int x, int y, const IMouseMod& mod, int d) {
  turn t(this);
  if (mModal) return;
  IControl* c = GetControl(GetMouseControlIdx(x, y));
  if (!c) return;
  IMouseMod m = mod;
  c->OnMouseWheel(x, y, &m, d);
}

bool IGraphics::OnKeyDown(int x, int y, int key) {
  turn t(this);
  if (mModal) {
    mModal->Key(key);
    if (!mModal->Answered()) repaintModal();
    return true;
  }
  IControl* c = GetControl(GetMouseControlIdx(x, y));
  return c && c->OnKeyDown(x, y, key);
}

void IGraphics::OnWindowClose() {
  if (mModal) mModal->Key(27);
  mSwallowRelease = false;
  // Inside a turn the close came from a call the editor made: the control gets nothing more.
  endPress(mCapture, mTurns == 0 ? kReleased : kClosedInside, mMouseX, mMouseY, IMouseMod());
}

void IGraphics::CancelPress() {
  if (mModal) return;  // the press's box is still open and ends it
  turn t(this);
  endPress(mCapture, kLost, mMouseX, mMouseY, IMouseMod());
}

// ---- windows ----

void IGraphics::AddWindow(const void* window) {
  RemoveWindow(window);
  mWindows.push_back(window);
  ++mHolderChanges;
  // A box the old holder runs is cancelled by its own loop, which now lets go.
  mSwallowRelease = false;
  turn t(this);
  endPress(mCapture, kLost, mMouseX, mMouseY, IMouseMod());
}

void IGraphics::RemoveWindow(const void* window) {
  if (HeldBy(window)) ++mHolderChanges;
  mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
}

// ---- menus and message boxes ----

int IGraphics::runModal(modal_overlay overlay, std::string* text) {
  if (mModal) return -2;  // one at a time
  mHeldRelease = false;
  mModal = std::make_unique<modal_overlay>(std::move(overlay));
  drawModal();
  // A copy: the window that runs it may close, and clear it, from inside.
  if (const std::function<void()> loop = mModalLoop) loop();
  if (!mModal->Answered()) mModal->Key(27);
  const int answer = mModal->Answer();
  if (text) *text = mModal->Text();
  mModal.reset();
  // What lay under the overlay comes back.
  PaintAll();
  return answer;
}

IPopupMenu* IGraphics::CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) {
  if (!menu) return nullptr;
  const IRECT anchor = rect ? *rect : IRECT(mMouseX, mMouseY, mMouseX, mMouseY);
  const int chosen = runModal(modal_overlay::Menu(*menu, anchor, bounds()));
  menu->SetChosenItemIdx(chosen >= 0 ? chosen : -1);
  return menu;
}

int IGraphics::ShowMessageBox(const char* text, const char* caption, int type) {
  const int answer = runModal(modal_overlay::MessageBox(text, caption, type, bounds()));
  return answer == -2 ? (type == MB_YESNO ? IDNO : IDCANCEL) : answer;
}

void IGraphics::PromptUserInput(IControl* control) {
  IParam* p = (control && mPlug) ? mPlug->GetParam(control->ParamIdx()) : nullptr;
  if (!p) return;
  // to_chars: the shown value must read back the same whatever the host's locale.
  char shown[400] = "";
  const auto r = std::to_chars(shown, shown + sizeof shown - 1, p->Value(), std::chars_format::fixed,
                               p->GetPrecision());
  *(r.ec == std::errc() ? r.ptr : shown) = '\0';
  std::string typed;
  if (runModal(modal_overlay::TextEntry(shown, *control->GetRECT(), bounds()), &typed) == IDOK)
    control->TextFromTextEntry(typed.c_str());
}

// ---- links ----

bool IGraphics::OpenURL(const char* url, const char* msgWindowTitle, const char* confirmMsg,
                        const char* errMsgOnFailure, bool skipConnectionTest) {
  if (confirmMsg && ShowMessageBox(confirmMsg, msgWindowTitle, MB_YESNO) != IDYES) return false;
  if (skipConnectionTest || (mConnected && mConnected())) {
    if (!open_url::IsAllowedTarget(url)) return false;
    return mSpawn && mSpawn({"xdg-open", url});
  }
  if (errMsgOnFailure) ShowMessageBox(errMsgOnFailure, msgWindowTitle, MB_OK);
  return false;
}
