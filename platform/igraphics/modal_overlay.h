#pragma once
// A pop-up menu, message box or value-entry box drawn inside the editor on top of the
// controls, with its own hit test. It holds the answer once the user chose.
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

class IPopupMenu;
class rgba_surface;

// Message-box types and answers, as the controls spell them.
enum { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4 };
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class modal_overlay {
 public:
  // The menu opens at the anchor's top left, moved inside the editor when it would leave it.
  static modal_overlay Menu(const IPopupMenu& menu, const IRECT& anchor, const IRECT& editor);
  // Centred in the editor.
  static modal_overlay MessageBox(const char* text, const char* caption, int type, const IRECT& editor);
  // Centred over the control, moved inside the editor when needed. The prefilled text starts
  // selected, so the first key typed replaces it.
  static modal_overlay TextEntry(const char* text, const IRECT& control, const IRECT& editor);

  void Draw(rgba_surface& surface) const;
  IRECT Bounds() const { return mBounds; }
  // A press on an item or button answers; a press outside a menu or value-entry box dismisses it.
  void Press(int x, int y);
  void Hover(int x, int y);
  // Esc dismisses, Return takes the highlighted item, the first button or the typed text.
  // A value-entry box takes digits, '.', '-' and Backspace (8) and ignores other keys.
  void Key(int key);
  bool Answered() const { return mAnswered; }
  // Menu: the chosen item or -1. Message box: IDOK, IDCANCEL, IDYES or IDNO. Value entry:
  // IDOK (accepted) or IDCANCEL.
  int Answer() const { return mAnswer; }
  bool IsTextEntry() const { return mIsEntry; }
  // The value-entry box's text.
  const std::string& Text() const { return mText; }
  // The rectangle of menu item i or button i (empty when there is none).
  IRECT ItemRect(int i) const;
  IRECT ButtonRect(int i) const;

 private:
  struct entry {
    std::string text;
    bool selectable = false, separator = false, checked = false;
    IRECT rect;
  };
  struct button {
    std::string text;
    int answer = IDOK;
    IRECT rect;
  };
  void answer(int a) {
    mAnswer = a;
    mAnswered = true;
  }

  void drawEntry(rgba_surface& s) const;

  bool mIsMenu = false, mIsEntry = false;
  IRECT mBounds;
  std::vector<entry> mItems;
  std::vector<button> mButtons;
  std::string mCaption;
  std::vector<std::string> mLines;
  std::string mText;
  bool mSelected = false;
  int mHighlight = -1;
  int mCancelAnswer = -1;
  bool mAnswered = false;
  int mAnswer = -1;
};
