// A host may close the editor, and drop its last reference to the view, from inside any call the
// editor makes to it: its context menu's popup, which runs a loop of the host's own, or the
// performEdit that delivers a value typed into the value box. The host goes on, nothing of the
// closed editor shows or reaches the host afterwards, the engine plays on, and the next view works.
// Run under ASan+UBSan, a read of what the close freed stops the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_named_host.h"

#if VARNIX_TEST_X11
#include "x11_events.h"
// After the test headers: Xlib's macros (None, Bool) clash with theirs.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vst3_test;

namespace {

// A right press on the Volume knob and, for a value box, the keys typed into it.
void right_press_and_type(editor_host& editor, const std::vector<KeySym>& keys) {
  auto* display = static_cast<Display*>(editor.Connection());
  const Window child = editor.ViewWindow();
  for (const int type : {ButtonPress, ButtonRelease}) send_button(display, child, type, kVolumeX, kVolumeY, Button3);
  for (const KeySym sym : keys) send_key(display, child, sym);
  XSync(display, False);
}

}  // namespace

TEST_F(Vst3HostNames, AHostThatClosesTheEditorInsideACallOfItsGoesOn) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  enum where_t { in_menu_popup, in_perform_edit };
  struct row {
    const char* what;
    std::u16string name;
    where_t where;
    bool release;  // the host also drops its last reference to the view there
  };
  for (const row& r : {row{"REAPER closes it in its menu's popup", u"REAPER", in_menu_popup, false},
                       row{"REAPER closes and releases it in its menu's popup", u"REAPER", in_menu_popup, true},
                       row{"Ardour closes it in performEdit", u"Ardour", in_perform_edit, false},
                       row{"Ardour closes and releases it in performEdit", u"Ardour", in_perform_edit, true}}) {
    SCOPED_TRACE(r.what);
    instance p;
    OpenNamed(p, r.name, true);
    editor_host editor;
    std::string why;
    ASSERT_TRUE(editor.Open(p.controller, &why)) << why;
    // A run loop that holds no reference of its own while it calls the view: only what the view
    // holds keeps it alive once the host lets go.
    editor.Frame()->holds_handlers = !r.release;
    Start(p);
    audio_thread audio(p.processor, host_lock);
    const double before = ReadyForAPress(p, editor);
    ASSERT_NE(before, 0.37);

    bool closed = false;
    size_t calls_at_close = 0;
    auto close = [&] {
      closed = true;
      calls_at_close = handler->Log().size();
      editor.CloseView(r.release);
    };
    if (r.where == in_menu_popup) {
      handler->on_popup = [&] {
        editor.Turn();  // the menu's own loop turns the host's run loop
        close();
      };
      right_press_and_type(editor, {});
    } else {
      handler->on_edit = [&](callback_record::kind_t kind, ParamID id, ParamValue) {
        if (kind == callback_record::perform && id == kVolume && !closed) close();
      };
      right_press_and_type(editor, {XK_3, XK_7, XK_Return});
    }
    pump(editor, [&] { return closed; });
    handler->on_popup = nullptr;
    handler->on_edit = nullptr;
    ASSERT_TRUE(closed) << "the press never reached the host";
    for (int turn = 0; turn < 3; ++turn) editor.Turn();

    // Nothing after the close but the end of the edit it came inside.
    const std::vector<callback_record> log = handler->Log();
    std::vector<callback_record> after(log.begin() + static_cast<long>(calls_at_close), log.end());
    if (r.where == in_perform_edit && !after.empty()) {
      EXPECT_EQ(after.front().kind, callback_record::end);
      EXPECT_EQ(after.front().id, kVolume);
      after.erase(after.begin());
    }
    EXPECT_TRUE(after.empty()) << after.size() << " calls reached the host from the closed editor";
    EXPECT_EQ(editor.ViewWindow(), 0u) << "the closed editor's window is still there";
    if (r.where == in_menu_popup)
      EXPECT_EQ(p.controller->getParamNormalized(kVolume), before);
    else
      EXPECT_NEAR(p.controller->getParamNormalized(kVolume), 0.37, 1e-9);
    EXPECT_TRUE(audio.RunsOn()) << "the engine stopped";

    // The host opens the editor again: the new view takes the press as the first did.
    ASSERT_TRUE(editor.Reattach(p.controller, &why)) << why;
    pump(editor, [] { return true; });
    const size_t menus_before = handler->Menus().size();
    right_press_and_type(editor, {XK_5, XK_0, XK_Return});
    pump(editor, [&] {
      return r.where == in_menu_popup ? handler->Menus().size() > menus_before
                                      : p.controller->getParamNormalized(kVolume) != 0.37;
    });
    if (r.where == in_menu_popup) {
      ASSERT_EQ(handler->Menus().size(), menus_before + 1);
      EXPECT_EQ(handler->Menus().back().view, editor.View());
      EXPECT_TRUE(handler->Menus().back().popped_up);
    } else {
      EXPECT_NEAR(p.controller->getParamNormalized(kVolume), 0.5, 1e-9);
    }
  }
}
#endif
