#pragma once
// What the user does in an open editor view through X11, and what the host's menu loop does
// meanwhile; included after the test host's headers (Xlib's macros clash with theirs).
#include <chrono>
#include <functional>
#include <vector>

#include "vst3_named_host.h"
#include "x11_events.h"
#include <X11/Xlib.h>

namespace vst3_test {

inline constexpr ParamID kMuteNotes = 17;         // "Mute Notes": the switch at 752, 263, 60 x 90
inline constexpr int kMuteX = 782, kMuteY = 308;  // its centre

inline void click(editor_host& editor, int x, int y, unsigned button = Button1) {
  auto* d = static_cast<Display*>(editor.Connection());
  for (const int type : {ButtonPress, ButtonRelease}) send_button(d, editor.ViewWindow(), type, x, y, button);
  XSync(d, False);
}

inline void type(editor_host& editor, const std::vector<KeySym>& keys) {
  auto* d = static_cast<Display*>(editor.Connection());
  for (const KeySym sym : keys) send_key(d, editor.ViewWindow(), sym);
  XSync(d, False);
}

// The user clicks Mute Notes: true when the click toggled it.
inline bool click_toggles_mute(instance& p, editor_host& editor) {
  const double before = p.controller->getParamNormalized(kMuteNotes);
  click(editor, kMuteX, kMuteY);
  pump(editor, [&] { return p.controller->getParamNormalized(kMuteNotes) != before; });
  return p.controller->getParamNormalized(kMuteNotes) == 1.0 - before;
}

// A host menu's own loop: turns the host's run loop for 300 ms.
inline void run_menu_loop(const std::function<void()>& turn, editor_host& waits_on) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    turn();
    waits_on.WaitForEvents(20);
  }
}

}  // namespace vst3_test
