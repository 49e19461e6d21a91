// A press in the editor ends once, whatever the host does inside the calls the press makes to it:
// it may close the editor, or close and release it, inside beginEdit, performEdit or endEdit, or
// run its own loop inside its context menu's popup and answer either way. The value stays what the
// delivered edit said, the host learns nothing that changed after the close, and the editor (or
// the one the host opens next) takes the next click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_named_host.h"

#if VARNIX_TEST_X11
// After the test headers: Xlib's macros (None, Bool) clash with theirs.
#include "vst3_editor_input.h"
#include <X11/keysym.h>

using namespace vst3_test;

namespace {

constexpr ParamID kUIPreset = 32;

enum gesture_t { click_switch, drag_knob, type_in_box };
const char* gesture_name(gesture_t g) {
  return g == click_switch ? "Mute Notes click" : g == drag_knob ? "Volume drag" : "Volume value box";
}
const char* kind_name(callback_record::kind_t k) {
  return k == callback_record::begin ? "beginEdit" : k == callback_record::perform ? "performEdit" : "endEdit";
}

// What the user does first: the whole click, the press and the first moves of a drag (the host
// hears of the drag at the end of that turn), or a right press with 37 Return typed into the box.
void start_gesture(editor_host& editor, gesture_t g) {
  auto* d = static_cast<Display*>(editor.Connection());
  const Window w = editor.ViewWindow();
  switch (g) {
    case click_switch:
      for (const int type : {ButtonPress, ButtonRelease}) send_button(d, w, type, kMuteX, kMuteY);
      break;
    case drag_knob:
      send_button(d, w, ButtonPress, kVolumeX, kVolumeY);
      for (int step = 1; step <= 3; ++step) send_motion(d, w, kVolumeX, kVolumeY - 6 * step, Button1Mask);
      break;
    case type_in_box:
      for (const int type : {ButtonPress, ButtonRelease}) send_button(d, w, type, kVolumeX, kVolumeY, Button3);
      for (const KeySym sym : {XK_3, XK_7, XK_Return}) send_key(d, w, sym);
      break;
  }
  XSync(d, False);
}

}  // namespace

TEST_F(Vst3HostNames, APressEndsOnceWhateverTheHostDoesInsideTheEditsItMakes) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  for (const gesture_t gesture : {click_switch, drag_knob, type_in_box}) {
    for (const callback_record::kind_t inside : {callback_record::begin, callback_record::perform, callback_record::end}) {
      for (const bool release : {false, true}) {
        SCOPED_TRACE(testing::Message() << gesture_name(gesture) << ", closed" << (release ? " and released" : "")
                                        << " inside " << kind_name(inside));
        const ParamID param = gesture == click_switch ? kMuteNotes : kVolume;
        instance p;
        OpenNamed(p, u"Bitwig Studio", true);
        editor_host editor;
        std::string why;
        ASSERT_TRUE(editor.Open(p.controller, &why)) << why;
        editor.Frame()->holds_handlers = !release;
        Start(p);
        audio_thread audio(p.processor, host_lock);
        const double before = ReadyForAPress(p, editor);
        const double mute_before = p.controller->getParamNormalized(kMuteNotes);
        const double preset_before = p.controller->getParamNormalized(kUIPreset);

        bool closed = false;
        size_t close_call = 0;
        std::map<ParamID, double> at_close;  // what the plug-in held when the host closed the editor
        handler->on_edit = [&](callback_record::kind_t kind, ParamID id, ParamValue) {
          if (closed || kind != inside || id != param) return;
          closed = true;
          close_call = handler->Log().size() - 1;
          for (const ParamID watched : {kVolume, kMuteNotes, kUIPreset})
            at_close[watched] = p.controller->getParamNormalized(watched);
          editor.CloseView(release);
        };
        start_gesture(editor, gesture);
        pump(editor, [&] { return closed; });
        handler->on_edit = nullptr;
        ASSERT_TRUE(closed) << "the gesture never reached the host";
        for (int turn = 0; turn < 3; ++turn) editor.Turn();
        p.controller->getParameterCount();  // a host call: what waited reaches the host at its end

        // The edit the close came in: its value is the value.
        const std::vector<callback_record> log = handler->Log();
        size_t edit_end = close_call;
        while (edit_end < log.size() && !(log[edit_end].kind == callback_record::end && log[edit_end].id == param))
          ++edit_end;
        ASSERT_LT(edit_end, log.size()) << "the edit the close came in never ended";
        double delivered = -1;
        for (size_t i = 0; i < edit_end; ++i)
          if (log[i].kind == callback_record::perform && log[i].id == param) delivered = log[i].value;
        ASSERT_GE(delivered, 0.0) << "no value was delivered";
        EXPECT_EQ(p.controller->getParamNormalized(param), delivered);
        if (gesture == click_switch) EXPECT_EQ(delivered, 1.0 - mute_before) << "the click was not a toggle";
        if (gesture == type_in_box) EXPECT_NEAR(delivered, 0.37, 1e-9);
        if (gesture == drag_knob) EXPECT_NE(delivered, before) << "the drag's first moves were lost";

        // Afterwards the host learns nothing that changed after the close: a value it was not told
        // yet may come, or a repeat, but only as the plug-in held it at the close.
        const bool preset_changed_before_close = at_close[kUIPreset] != preset_before;
        for (size_t i = edit_end + 1; i < log.size(); ++i) {
          const callback_record& c = log[i];
          if (c.kind == callback_record::restart) {
            EXPECT_TRUE(preset_changed_before_close) << "restart " << c.flags << " after the close";
          } else if (c.kind == callback_record::perform) {
            ASSERT_TRUE(at_close.count(c.id)) << "parameter " << c.id << " changed after the close";
            EXPECT_EQ(c.value, at_close[c.id]) << "parameter " << c.id << " changed after the close";
          }
        }
        EXPECT_EQ(p.controller->getParamNormalized(kUIPreset), at_close[kUIPreset]);
        EXPECT_TRUE(audio.RunsOn()) << "the engine stopped";

        // The host opens the editor again: a click on the switch toggles it.
        ASSERT_TRUE(editor.Reattach(p.controller, &why)) << why;
        pump(editor, [] { return true; });
        EXPECT_TRUE(click_toggles_mute(p, editor)) << "the next editor takes no click";
      }
    }
  }
}

// REAPER's menu runs the host's own loop while the user lets go of the button, and answers
// either way. The press was the host's: the knob changes nothing, the box never opens (what the
// user types then goes nowhere), and the editor takes the next click.
TEST_F(Vst3HostNames, AfterTheHostsMenuAnswersEitherWayTheEditorTakesTheNextClick) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  for (const tresult answer : {kResultFalse, kResultOk}) {
    SCOPED_TRACE(answer == kResultOk ? "the popup answers kResultOk" : "the popup answers kResultFalse");
    instance p;
    OpenNamed(p, u"REAPER", true);
    handler->popup_answer = answer;
    editor_host editor;
    std::string why;
    ASSERT_TRUE(editor.Open(p.controller, &why)) << why;
    Start(p);
    audio_thread audio(p.processor, host_lock);
    const double before = ReadyForAPress(p, editor);

    auto* d = static_cast<Display*>(editor.Connection());
    const Window w = editor.ViewWindow();
    bool popped = false;
    handler->on_popup = [&] {
      popped = true;
      run_menu_loop([&] { editor.Turn(); }, editor);  // the release comes meanwhile
      for (const KeySym sym : {XK_3, XK_7, XK_Return}) send_key(d, w, sym);
      XSync(d, False);
    };
    for (const int type : {ButtonPress, ButtonRelease}) send_button(d, w, type, kVolumeX, kVolumeY, Button3);
    XSync(d, False);
    pump(editor, [&] { return popped; });
    handler->on_popup = nullptr;
    ASSERT_TRUE(popped) << "the host's menu never popped up";
    for (int turn = 0; turn < 3; ++turn) editor.Turn();

    EXPECT_EQ(p.controller->getParamNormalized(kVolume), before);
    for (const callback_record& c : handler->Log()) EXPECT_FALSE(c.kind != callback_record::restart && c.id == kVolume);
    EXPECT_TRUE(click_toggles_mute(p, editor)) << "the editor takes no click after the host's menu";
    EXPECT_TRUE(click_toggles_mute(p, editor)) << "the second click was lost";
  }
}
// The user's press with the server's own pointer, whose release goes elsewhere: the host unmaps its
// window between the editor's turns and maps it again after the button came up, or attaches a
// newer view while the button is down (the old view no longer holds the editor; for a knob the
// host attaches it inside the first edit the press delivers). The press ends when the button comes
// up: a held key's note ends as after a normal release, a drag that moved Volume leaves the preset
// custom as its release would, and a press that moved nothing changes nothing. The editor that
// holds the editor then takes a click.
TEST_F(Vst3HostNames, APressWhoseReleaseGoesElsewhereEndsWhenItsButtonComesUp) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  enum press_t { key, volume_moved, volume_still };
  enum end_t { released, unmapped, newer_view };
  constexpr int kKeyX = 277, kKeyY = 485;  // the key of note 50, an open string, below the black keys
  constexpr int kSecondX = 350, kSecondY = 350;  // a newer view's window, clear of both
  constexpr double kSounding = 1e-3, kQuiet = 1e-4;
  int normal_release_blocks = -1;  // the key's note after a normal release
  for (const press_t press : {key, volume_moved, volume_still}) {
    for (const end_t end : {released, unmapped, newer_view}) {
      if (press != key && end == released) continue;  // a knob's own release is tested elsewhere
      SCOPED_TRACE(testing::Message() << (press == key ? "key" : press == volume_moved ? "Volume drag" : "Volume press")
                                      << (end == released ? ", released" : end == unmapped ? ", window unmapped" : ", newer view"));
      instance p;
      OpenNamed(p, u"Bitwig Studio", true);
      editor_host a, b;
      std::string why;
      ASSERT_TRUE(a.Open(p.controller, &why)) << why;
      Start(p);
      audio_thread audio(p.processor, host_lock);
      const double volume_before = ReadyForAPress(p, a);
      const double preset_before = p.controller->getParamNormalized(kUIPreset);
      auto* d = static_cast<Display*>(a.Connection());
      const Window w = a.ViewWindow();
      auto turn = [&] {
        a.Turn();
        b.Turn();
      };

      if (press == key) {
        pointer_to(d, w, kKeyX, kKeyY);
        pointer_button(d, true);
        pump(a, [&] { return audio.Peak() > kSounding; });
        ASSERT_GT(audio.Peak(), kSounding) << "the key never sounded";
        if (end == newer_view) ASSERT_TRUE(b.Open(p.controller, &why, kSecondX, kSecondY)) << why;
      } else {
        bool attached = false;
        if (end == newer_view) {
          handler->on_edit = [&](callback_record::kind_t, ParamID id, ParamValue) {
            if (attached || id != kVolume) return;
            attached = true;
            b.Open(p.controller, &why, kSecondX, kSecondY);
          };
        }
        pointer_to(d, w, kVolumeX, kVolumeY);
        pointer_button(d, true);
        if (press == volume_moved)
          for (int step = 1; step <= 3; ++step) pointer_to(d, w, kVolumeX, kVolumeY - 6 * step);
        pump(a, [&] { return end != newer_view || attached; });
        for (int i = 0; i < 3; ++i) turn();
        handler->on_edit = nullptr;
        if (end == newer_view) ASSERT_TRUE(attached && b.View()) << "the host never heard of the press";
      }

      // The button comes up.
      const Window host = a.HostWindow();
      if (end == unmapped) XUnmapWindow(d, host), XSync(d, False);
      pointer_button(d, false);
      if (end == unmapped) XMapWindow(d, host), XSync(d, False);
      turn();
      const int ended = audio.blocks.load();
      for (int i = 0; i < 3; ++i) turn();
      p.controller->getParameterCount();  // a host call: what waited reaches the host at its end

      if (press == key) {
        const int quiet = audio.QuietAfter(ended, kQuiet, 2000);
        if (end == released) {
          ASSERT_GE(quiet, 0) << "the note rang on after a normal release";
          normal_release_blocks = quiet;
        } else {
          EXPECT_GE(quiet, 0) << "the note rang on";
          EXPECT_LE(quiet, normal_release_blocks + 8) << "the note ended later than a normal release";
        }
      } else if (press == volume_moved) {
        EXPECT_GT(p.controller->getParamNormalized(kVolume), volume_before);
        EXPECT_EQ(p.controller->getParamNormalized(kUIPreset), 1.0) << "the preset is not custom";
      } else {
        EXPECT_EQ(p.controller->getParamNormalized(kVolume), volume_before);
        EXPECT_EQ(p.controller->getParamNormalized(kUIPreset), preset_before);
      }
      EXPECT_TRUE(click_toggles_mute(p, end == newer_view ? b : a)) << "the editor takes no click";
    }
  }
}
#endif
