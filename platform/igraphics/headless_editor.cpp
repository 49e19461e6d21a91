// The headless driver's events map one to one onto the editor's.
#include "headless_editor.h"

#include "png_io.h"
#include "rgba_surface.h"

// The modal loop runs the OnModal callback once and returns, whether or not it answered. With no
// callback set, the menu or box is left unanswered.
headless_editor::headless_editor(IGraphics* graphics) : mGraphics(graphics) {
  mGraphics->SetModalLoop([this] {
    if (mAnswer) mAnswer(*this);
  });
  mGraphics->PaintAll();
}

headless_editor::~headless_editor() { Close(); }

void headless_editor::Close() {
  // mOpen makes any later Close, including the destructor's, do nothing.
  if (!mOpen) return;
  mOpen = false;
  mGraphics->OnWindowClose();
  mGraphics->SetModalLoop(nullptr);
}

void headless_editor::Press(int x, int y, IMouseMod mod) {
  mX = x, mY = y;
  mGraphics->OnMouseDown(x, y, mod);
}
void headless_editor::Drag(int x, int y, IMouseMod mod) {
  mX = x, mY = y;
  mGraphics->OnMouseDrag(x, y, mod);
}
void headless_editor::Release(int x, int y, IMouseMod mod) {
  mX = x, mY = y;
  mGraphics->OnMouseUp(x, y, mod);
}
void headless_editor::DoubleClick(int x, int y, IMouseMod mod) {
  // Click supplies the first press and release.
  Click(x, y, mod);
  mGraphics->OnMouseDblClick(x, y, mod);
  Release(x, y, mod);
}
void headless_editor::Hover(int x, int y) {
  mX = x, mY = y;
  mGraphics->OnMouseOver(x, y, IMouseMod());
}
void headless_editor::Wheel(int x, int y, int notches, IMouseMod mod) { mGraphics->OnMouseWheel(x, y, mod, notches); }
// The key goes to the last position given by Press, Drag, Release or Hover; Wheel does not update
// it.
bool headless_editor::Key(int key) { return mGraphics->OnKeyDown(mX, mY, key); }
void headless_editor::Type(const std::string& text) {
  // Bytes pass through unsigned char so that those above 127 give positive codes.
  for (const char ch : text) Key(static_cast<unsigned char>(ch));
}
IRECT headless_editor::Tick() { return mGraphics->OnTimer(); }
void headless_editor::PaintAll() { mGraphics->PaintAll(); }

bool headless_editor::WritePNG(const std::string& path) const {
  const rgba_surface& s = mGraphics->Surface();
  return png_io::EncodeFile(path, s.Pixels(), s.Width(), s.Height());
}

IColor headless_editor::Pixel(int x, int y) const { return IColor::FromARGB(mGraphics->Surface().Pixel(x, y)); }
