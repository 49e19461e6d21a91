#pragma once
// A pop-up menu or message box drawn inside the editor on top of the controls, with its own
// hit test. It holds the answer once the user chose.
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

  void Draw(rgba_surface& surface) const;
  IRECT Bounds() const { return mBounds; }
  // A press on an item or button answers; a press outside a menu dismisses it.
  void Press(int x, int y);
  void Hover(int x, int y);
  // Esc dismisses, Return takes the highlighted item or the first button.
  void Key(int key);
  bool Answered() const { return mAnswered; }
  // Menu: the chosen item or -1. Message box: IDOK, IDCANCEL, IDYES or IDNO.
  int Answer() const { return mAnswer; }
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

  bool mIsMenu = false;
  IRECT mBounds;
  std::vector<entry> mItems;
  std::vector<button> mButtons;
  std::string mCaption;
  std::vector<std::string> mLines;
  int mHighlight = -1;
  int mCancelAnswer = -1;
  bool mAnswered = false;
  int mAnswer = -1;
};
