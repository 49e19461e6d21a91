// The update notice.
#include "IvandrilUpdateControl.h"

#include <cstdio>

#include "IvandrilTextControl.h"

const IRECT IvandrilUpdateControl::kCurrentTextRect(568, 211, 850, 234);
const IRECT IvandrilUpdateControl::kNewTextRect(360, 211, 850, 325);

IvandrilUpdateControl::IvandrilUpdateControl(IPlugBase* pPlug, int x, int y, const IBitmap& bitmap,
                                             const IText& style)
    : IvandrilNoticePanel(pPlug, x, y, bitmap),
      text_style(style),
      current_rect(kCurrentTextRect),
      new_rect(kNewTextRect) {}

void IvandrilUpdateControl::SetTextControls(IvandrilTextControl* current, IvandrilTextControl* newer) {
  current_text = current;
  new_text = newer;
  // Either display may be null and is then skipped; both stay empty and hidden until Show fills
  // them.
  for (IvandrilTextControl* t : {current_text, new_text}) {
    if (!t) continue;
    t->SetTextFromPlug("");
    t->Hide(true);
  }
}

void IvandrilUpdateControl::Show(const char* current, const char* newer, const char* url) {
  // snprintf with %s cuts a longer text to the field's size minus one and ends it with a zero; a
  // null pointer is stored as an empty text.
  std::snprintf(current_version, sizeof current_version, "%s", current ? current : "");
  std::snprintf(new_version, sizeof new_version, "%s", newer ? newer : "");
  std::snprintf(link, sizeof link, "%s", url ? url : "");
  // shown gates OnMouseUp, so the two buttons act only while the notice is up.
  shown = 1;
  if (current_text) {
    current_text->SetTextFromPlug(current_version);
    current_text->Hide(false);
  }
  if (new_text) {
    new_text->SetTextFromPlug(new_version);
    new_text->Hide(false);
  }
  SetDirty(true);
}

void IvandrilUpdateControl::Hide() {
  // The texts are hidden but keep their content until the next Show overwrites it.
  shown = 0;
  for (IvandrilTextControl* t : {current_text, new_text})
    if (t) t->Hide(true);
  SetDirty(true);
}

void IvandrilUpdateControl::OnMouseUp(int x, int y, IMouseMod* pMod) {
  if (!shown) return;
  // The close button only hides the notice; the other button first opens the stored link, then
  // hides it.
  if (Within(x, y, 552, 284, 697, 319)) {
    Hide();
  } else if (Within(x, y, 348, 283, 492, 319)) {
    OpenWebLink(link);
    Hide();
  }
}
