// Layout, drawing and answering of the editor's pop-up menus, message boxes and value-entry
// boxes.
#include "modal_overlay.h"

#include <algorithm>

#include "IPopupMenu.h"
#include "rgba_surface.h"
#include "text_renderer.h"

namespace {
constexpr int kItemHeight = 20, kSeparatorHeight = 9, kPad = 6;
constexpr int kButtonW = 80, kButtonH = 24, kLineH = 18, kCaptionH = 24;
constexpr int kEntryMinW = 72, kEntryMaxW = 160, kEntryH = 24, kEntryInset = 3;
// Keeps typed text inside the box.
constexpr size_t kEntryMaxChars = 16;
const IColor kFace(255, 236, 236, 236), kBorder(255, 90, 90, 90), kHighlight(255, 51, 119, 204);
const IColor kInk(255, 20, 20, 20), kGrayInk(255, 150, 150, 150), kWhite(255, 255, 255, 255);
const IColor kCaptionFace(255, 60, 64, 72), kShade(110, 0, 0, 0);

IText style(const IColor& c, IText::EAlign align = IText::kAlignNear, bool bold = false) {
  return IText(13, &c, "Arial", bold ? IText::kStyleBold : IText::kStyleNormal, align);
}

// Keeps r inside the editor, moving it left and up as needed.
IRECT fit(IRECT r, const IRECT& editor) {
  // First shifts left and up by any overhang past the right or bottom edge, then right and down by
  // any overhang past the left or top. A box larger than the editor therefore keeps its left and
  // top edges inside. In a 400-wide editor, (350,0,470,50) becomes (280,0,400,50).
  const int dx = std::max(0, r.R - editor.R), dy = std::max(0, r.B - editor.B);
  r = IRECT(r.L - dx, r.T - dy, r.R - dx, r.B - dy);
  const int ex = std::max(0, editor.L - r.L), ey = std::max(0, editor.T - r.T);
  return IRECT(r.L + ex, r.T + ey, r.R + ex, r.B + ey);
}

// Draws a one-pixel outline along r's inner edge, with each side clipped to the surface.
void frame(rgba_surface& s, const IRECT& r, const IColor& c) {
  const IRECT all = s.Bounds();
  s.Fill(IRECT(r.L, r.T, r.R, r.T + 1), c, all);
  s.Fill(IRECT(r.L, r.B - 1, r.R, r.B), c, all);
  s.Fill(IRECT(r.L, r.T, r.L + 1, r.B), c, all);
  s.Fill(IRECT(r.R - 1, r.T, r.R, r.B), c, all);
}
}  // namespace

modal_overlay modal_overlay::Menu(const IPopupMenu& menu, const IRECT& anchor, const IRECT& editor) {
  modal_overlay m;
  m.mIsMenu = true;
  const IText text = style(kInk);
  // The menu is at least as wide as the anchor or 120 pixels. A starting height of 2 leaves a
  // one-pixel border above and below the rows.
  int width = std::max(anchor.Normalized().W(), 120), height = 2;
  for (int i = 0; i < menu.GetNItems(); ++i) {
    const IPopupMenu::Item* item = menu.GetItem(i);
    entry e{item->text, item->Selectable(), (item->flags & IPopupMenu::kSeparator) != 0,
            (item->flags & IPopupMenu::kChecked) != 0, IRECT()};
    // The extra 20 pixels hold the check-mark column that Draw places before the text.
    width = std::max(width, text_renderer::MeasureWidth(text, e.text.c_str()) + 2 * kPad + 20);
    height += e.separator ? kSeparatorHeight : kItemHeight;
    m.mItems.push_back(e);
  }
  const IRECT a = anchor.Normalized();
  // Only the anchor's top-left corner places the menu. Three rows with one separator give a height
  // of 2 + 20 + 9 + 20 = 51.
  m.mBounds = fit(IRECT(a.L, a.T, a.L + width, a.T + height), editor);
  int y = m.mBounds.T + 1;
  for (entry& e : m.mItems) {
    const int h = e.separator ? kSeparatorHeight : kItemHeight;
    e.rect = IRECT(m.mBounds.L + 1, y, m.mBounds.R - 1, y + h);
    y += h;
  }
  return m;
}

modal_overlay modal_overlay::MessageBox(const char* text, const char* caption, int type, const IRECT& editor) {
  modal_overlay m;
  m.mCaption = caption ? caption : "";
  const std::string all = text ? text : "";
  // Splits the text on newlines. Empty text gives one empty line, and a trailing newline gives an
  // empty last line.
  for (size_t start = 0;;) {
    const size_t nl = all.find('\n', start);
    m.mLines.push_back(all.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // mCancelAnswer is what Escape gives: Cancel where there is one, No for a yes/no box, and OK for
  // a lone OK.
  switch (type) {
    case MB_OKCANCEL: m.mButtons = {{"OK", IDOK, {}}, {"Cancel", IDCANCEL, {}}}; m.mCancelAnswer = IDCANCEL; break;
    case MB_YESNOCANCEL:
      m.mButtons = {{"Yes", IDYES, {}}, {"No", IDNO, {}}, {"Cancel", IDCANCEL, {}}};
      m.mCancelAnswer = IDCANCEL;
      break;
    case MB_YESNO: m.mButtons = {{"Yes", IDYES, {}}, {"No", IDNO, {}}}; m.mCancelAnswer = IDNO; break;
    default: m.mButtons = {{"OK", IDOK, {}}}; m.mCancelAnswer = IDOK; break;
  }
  const IText body = style(kInk);
  int width = 320;
  for (const std::string& l : m.mLines) width = std::max(width, text_renderer::MeasureWidth(body, l.c_str()) + 4 * kPad);
  // Capped at the editor's width less 20, which can make the box narrower than 320 in a small
  // editor.
  width = std::min(width, editor.W() - 20);
  // The height adds the caption, padding, the lines, padding, the buttons and a bottom margin. Two
  // lines give 24 + 12 + 36 + 12 + 24 + 6 = 114.
  const int height = kCaptionH + 2 * kPad + static_cast<int>(m.mLines.size()) * kLineH + 2 * kPad + kButtonH + kPad;
  const int l = editor.L + (editor.W() - width) / 2, t = editor.T + (editor.H() - height) / 2;
  m.mBounds = IRECT(l, t, l + width, t + height);
  const int n = static_cast<int>(m.mButtons.size());
  // Buttons sit right-aligned along the bottom. With two, the first starts at R - 6 - 160 - 6 = R
  // - 172.
  int bx = m.mBounds.R - kPad - n * kButtonW - (n - 1) * kPad;
  for (button& b : m.mButtons) {
    b.rect = IRECT(bx, m.mBounds.B - kPad - kButtonH, bx + kButtonW, m.mBounds.B - kPad);
    bx += kButtonW + kPad;
  }
  return m;
}

modal_overlay modal_overlay::TextEntry(const char* text, const IRECT& control, const IRECT& editor) {
  modal_overlay m;
  m.mIsEntry = true;
  m.mText = text ? text : "";
  // Existing text starts selected, so the first edit key replaces it whole.
  m.mSelected = !m.mText.empty();
  m.mCancelAnswer = IDCANCEL;
  const IRECT c = control.Normalized();
  // The box is centred on the control and is 72 to 160 wide. A 40-wide control gets a 72-wide box
  // starting 16 pixels to its left.
  const int w = std::clamp(c.W(), kEntryMinW, kEntryMaxW);
  const int l = c.L + (c.W() - w) / 2, t = c.T + (c.H() - kEntryH) / 2;
  m.mBounds = fit(IRECT(l, t, l + w, t + kEntryH), editor);
  return m;
}

IRECT modal_overlay::ItemRect(int i) const {
  return (i >= 0 && i < static_cast<int>(mItems.size())) ? mItems[static_cast<size_t>(i)].rect : IRECT();
}
IRECT modal_overlay::ButtonRect(int i) const {
  return (i >= 0 && i < static_cast<int>(mButtons.size())) ? mButtons[static_cast<size_t>(i)].rect : IRECT();
}

void modal_overlay::Press(int x, int y) {
  if (mAnswered) return;
  if (mIsEntry) {
    // A press outside the entry box cancels; a press inside it does nothing.
    if (!mBounds.Contains(x, y)) answer(IDCANCEL);
    return;
  }
  if (mIsMenu) {
    // A press outside the menu answers -1, meaning none chosen. A press on a title, separator or
    // disabled item leaves the menu open.
    if (!mBounds.Contains(x, y)) return answer(-1);
    for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i].rect.Contains(x, y) && mItems[i].selectable) return answer(static_cast<int>(i));
    return;
  }
  // A message box answers only to presses on its buttons.
  for (const button& b : mButtons)
    if (b.rect.Contains(x, y)) return answer(b.answer);
}

void modal_overlay::Hover(int x, int y) {
  // Cleared first so a pointer over no item or button leaves nothing lit; non-selectable rows
  // never light.
  mHighlight = -1;
  if (mIsEntry) return;
  if (mIsMenu) {
    for (size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i].rect.Contains(x, y) && mItems[i].selectable) mHighlight = static_cast<int>(i);
  } else {
    for (size_t i = 0; i < mButtons.size(); ++i)
      if (mButtons[i].rect.Contains(x, y)) mHighlight = static_cast<int>(i);
  }
}

void modal_overlay::Key(int key) {
  if (mAnswered) return;
  // Escape gives the cancel answer for every kind of overlay.
  if (key == 27) return answer(mCancelAnswer);
  if (mIsEntry) {
    if (key == 13) return answer(IDOK);
    // Only digits, '.', '-' and Backspace edit the text; all other keys are dropped.
    const bool edit = key == 8 || (key >= '0' && key <= '9') || key == '.' || key == '-';
    if (!edit) return;
    // The first edit after opening clears the selected text. Backspace then leaves the field
    // empty, and any other accepted key starts it afresh.
    if (mSelected) {
      mText.clear();
      mSelected = false;
    } else if (key == 8 && !mText.empty()) {
      mText.pop_back();
    }
    // The text stops growing at 16 characters.
    if (key != 8 && mText.size() < kEntryMaxChars) mText += static_cast<char>(key);
    return;
  }
  // Enter chooses the lit menu item and does nothing when none is lit. In a box it presses the lit
  // button, or the first button when none is lit.
  if (key == 13) {
    if (mIsMenu) {
      if (mHighlight >= 0) answer(mHighlight);
    } else {
      answer(mButtons[static_cast<size_t>(std::max(mHighlight, 0))].answer);
    }
  }
}

void modal_overlay::Draw(rgba_surface& s) const {
  const IRECT all = s.Bounds();
  // A soft shadow, the face and a border.
  s.Fill(IRECT(mBounds.L + 3, mBounds.T + 3, mBounds.R + 3, mBounds.B + 3), kShade, all);
  // The shadow is offset by 3 pixels, so the face covers it except for a strip to the right and
  // below.
  s.Fill(mBounds, kFace, all);
  frame(s, mBounds, kBorder);
  if (mIsEntry) return drawEntry(s);
  if (mIsMenu) {
    for (size_t i = 0; i < mItems.size(); ++i) {
      const entry& e = mItems[i];
      if (e.separator) {
        // A separator is a one-pixel line at the row's middle, 4 pixels in from each side.
        const int y = e.rect.T + kSeparatorHeight / 2;
        s.Fill(IRECT(e.rect.L + 4, y, e.rect.R - 4, y + 1), kGrayInk, all);
        continue;
      }
      const bool lit = static_cast<int>(i) == mHighlight;
      if (lit) s.Fill(e.rect, kHighlight, all);
      const IText t = style(lit ? kWhite : (e.selectable ? kInk : kGrayInk));
      // Text starts 14 pixels right of the column where '*' marks checked items.
      text_renderer::Draw(s, t, e.text.c_str(), IRECT(e.rect.L + kPad + 14, e.rect.T + 3, e.rect.R, e.rect.B), all);
      if (e.checked) text_renderer::Draw(s, t, "*", IRECT(e.rect.L + kPad, e.rect.T + 3, e.rect.R, e.rect.B), all);
    }
    return;
  }
  const IRECT cap(mBounds.L + 1, mBounds.T + 1, mBounds.R - 1, mBounds.T + kCaptionH);
  s.Fill(cap, kCaptionFace, all);
  text_renderer::Draw(s, style(kWhite, IText::kAlignNear, true), mCaption.c_str(),
                      IRECT(cap.L + kPad, cap.T + 5, cap.R, cap.B), all);
  // Message lines start two paddings below the caption bar and are spaced 18 pixels apart.
  int y = cap.B + 2 * kPad;
  for (const std::string& l : mLines) {
    text_renderer::Draw(s, style(kInk), l.c_str(), IRECT(mBounds.L + 2 * kPad, y, mBounds.R, y + kLineH), all);
    y += kLineH;
  }
  for (size_t i = 0; i < mButtons.size(); ++i) {
    const button& b = mButtons[i];
    s.Fill(b.rect, static_cast<int>(i) == mHighlight ? kHighlight : kWhite, all);
    frame(s, b.rect, kBorder);
    text_renderer::Draw(s, style(static_cast<int>(i) == mHighlight ? kWhite : kInk, IText::kAlignCenter),
                        b.text.c_str(), IRECT(b.rect.L, b.rect.T + 5, b.rect.R, b.rect.B), all);
  }
}

void modal_overlay::drawEntry(rgba_surface& s) const {
  const IRECT all = s.Bounds();
  const IRECT field(mBounds.L + kEntryInset, mBounds.T + kEntryInset, mBounds.R - kEntryInset,
                    mBounds.B - kEntryInset);
  s.Fill(field, kWhite, all);
  frame(s, field, kBorder);
  // Selected text is drawn white on the highlight. Otherwise it is dark, with a one-pixel caret
  // after the last character.
  const IText ink = style(mSelected ? kWhite : kInk);
  const int textW = text_renderer::MeasureWidth(ink, mText.c_str());
  const int x = field.L + kPad - 2, y = field.T + 2;
  // Only the field is written into, however long the text.
  const IRECT inside(field.L + 1, field.T + 1, field.R - 1, field.B - 1);
  if (mSelected) s.Fill(IRECT(x - 1, field.T + 2, x + textW + 1, field.B - 2), kHighlight, inside);
  text_renderer::Draw(s, ink, mText.c_str(), IRECT(x, y, field.R - 2, field.B - 1), inside);
  if (!mSelected) s.Fill(IRECT(x + textW + 1, field.T + 3, x + textW + 2, field.B - 3), kInk, inside);
}
