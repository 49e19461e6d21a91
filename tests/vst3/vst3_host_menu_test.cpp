// Hosts the plug-in tells apart by name. The one whose name holds "reaper" shows its own menu for
// a parameter on a right press in the editor, and is asked again for the MIDI mapping after each
// setupProcessing; that request reaches it on its user-interface thread, outside its lock. Every
// other host gets what it got before: the control takes the press, and no such request comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_named_host.h"
#include "x11_events.h"

#if VARNIX_TEST_X11
// After the test headers: Xlib's macros (None, Bool) clash with theirs.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using namespace vst3_test;

// The name is read as the host gives it, up to 127 characters whether or not it ends; only
// ASCII letters compare without case.
TEST_F(Vst3HostNames, OnlyAHostNamedReaperIsAskedForTheMidiMappingAfterSetupProcessing) {
  const std::u16string x121(121, u'x'), x122(122, u'x');
  struct row {
    const char* what;
    std::u16string name;
    bool asked;
  };
  for (const row& r : {row{"REAPER", u"REAPER", true}, row{"mixed case in a longer name", u"Cockos Reaper 7.12", true},
                       row{"lower case", u"reaper64", true}, row{"the test host", u"varnix test host", false},
                       row{"another host", u"Bitwig Studio", false}, row{"empty", u"", false},
                       row{"split", u"REAP ER", false},
                       row{"a wide character whose low byte is A", u"RE\u0141PER", false},
                       row{"at the start of an unended name", u"REAPER" + x122, true},
                       row{"past the 127th character", x122 + u"REAPER", false},
                       row{"ending at the 127th character", x121 + u"REAPER", true}}) {
    SCOPED_TRACE(r.what);
    instance p;
    OpenNamed(p, r.name);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    ASSERT_EQ(p.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    LockedSetup(p);
    p.controller->getParameterCount();
    EXPECT_EQ(restarts_with(handler->Log(), kMidiCCAssignmentChanged), r.asked ? 1 : 0);
  }
}

// The request never comes from inside setupProcessing, which hosts call under their lock: it
// waits for the host's next call on its user-interface thread, or the editor's next turn there,
// while the audio thread goes on.
TEST_F(Vst3HostNames, ReapersMidiMappingRequestComesOnTheUserInterfaceThreadOutsideTheHostsLock) {
  instance p;
  OpenNamed(p, u"REAPER");
  editor_host editor;
  std::string why;
  const bool with_editor = editor.Open(p.controller, &why);
  if (!with_editor) std::printf("the editor's turn is not tried: %s\n", why.c_str());
  Start(p);
  editor.Turn();
  p.controller->getParameterCount();
  const std::thread::id ui = std::this_thread::get_id();
  audio_thread audio(p.processor, host_lock);

  struct row {
    const char* what;
    std::function<void()> deliver;
  };
  std::vector<row> rows{{"a host call", [&] { p.controller->getParamNormalized(kVolume); }}};
  if (with_editor) rows.push_back({"the editor's turn", [&] { editor.Turn(); }});
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(audio.RunsOn()) << "the audio thread stopped";
    handler->ClearLog();
    LockedSetup(p);
    EXPECT_EQ(restarts_with(handler->Log(), kMidiCCAssignmentChanged), 0) << "sent from inside setupProcessing";
    r.deliver();
    const std::vector<callback_record> log = handler->Log();
    EXPECT_EQ(restarts_with(log, kMidiCCAssignmentChanged), 1);
    for (const callback_record& c : log) {
      EXPECT_EQ(c.thread, ui);
      EXPECT_FALSE(c.under_host_lock);
    }
  }
}

#if VARNIX_TEST_X11
// A right press on the Volume knob, and "37" typed with Return, as a user who meant to type a value.
TEST_F(Vst3HostNames, ARightPressOnAKnobOpensReapersMenuForItsParameterElseTheKnobTakesIt) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  struct row {
    const char* what;
    std::u16string name;
    bool context_menus, menus_refused;
    int menus_asked;  // createContextMenu calls
    bool host_menu;   // the host's menu popped up; else the knob took the press
  };
  for (const row& r : {row{"REAPER", u"REAPER", true, false, 1, true},
                       row{"another host with menus", u"Bitwig Studio", true, false, 0, false},
                       row{"REAPER's handler without IComponentHandler3", u"REAPER", false, false, 0, false},
                       row{"REAPER gives no menu", u"REAPER", true, true, 1, false}}) {
    SCOPED_TRACE(r.what);
    instance p;
    OpenNamed(p, r.name, r.context_menus, r.menus_refused);
    editor_host editor;
    std::string why;
    ASSERT_TRUE(editor.Open(p.controller, &why)) << why;
    auto* display = static_cast<Display*>(editor.Connection());
    const Window child = editor.ViewWindow();
    ASSERT_NE(child, 0u);
    Start(p);
    audio_thread audio(p.processor, host_lock);
    const double before = ReadyForAPress(p, editor);
    ASSERT_NE(before, 0.37);

    // Queued before the view reads any: a value-entry box's loop takes what follows the press.
    for (const int type : {ButtonPress, ButtonRelease}) send_button(display, child, type, kVolumeX, kVolumeY, Button3);
    for (const KeySym sym : {XK_3, XK_7, XK_Return}) send_key(display, child, sym);
    XSync(display, False);
    pump(editor, [&] {
      return r.host_menu ? !handler->Menus().empty() && handler->Menus().front().popped_up
                         : p.controller->getParamNormalized(kVolume) != before;
    });
    editor.Turn();  // whatever the press left to deliver

    const std::vector<context_menu_record> menus = handler->Menus();
    ASSERT_EQ(static_cast<int>(menus.size()), r.menus_asked);
    for (const context_menu_record& m : menus) {
      EXPECT_EQ(m.view, editor.View());
      EXPECT_TRUE(m.has_param);
      EXPECT_EQ(m.param, kVolume);
      EXPECT_EQ(m.thread, std::this_thread::get_id());
      EXPECT_FALSE(m.under_host_lock);
      EXPECT_EQ(m.popped_up, r.host_menu);
      if (r.host_menu) {
        EXPECT_EQ(m.x, kVolumeX);
        EXPECT_EQ(m.y, kVolumeY);
      }
    }
    int volume_edits = 0;
    for (const callback_record& c : handler->Log()) volume_edits += c.kind != callback_record::restart && c.id == kVolume;
    if (r.host_menu) {
      EXPECT_EQ(p.controller->getParamNormalized(kVolume), before);
      EXPECT_EQ(volume_edits, 0) << "the knob got the press";
    } else {
      EXPECT_NEAR(p.controller->getParamNormalized(kVolume), 0.37, 1e-9);
      EXPECT_GE(volume_edits, 3) << "the host heard nothing of the knob's edit";
    }
  }
}

// Two editor views of one instance: a right press in the second asks for the host's menu with
// the second view, whether the first is attached too or was made and never attached.
TEST_F(Vst3HostNames, TheHostsMenuBelongsToTheViewThatWasPressed) {
  const char* display_name = std::getenv("DISPLAY");
  if (!display_name || !*display_name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
  for (const bool first_attached : {true, false}) {
    SCOPED_TRACE(first_attached ? "both attached" : "the first never attached");
    instance p;
    OpenNamed(p, u"REAPER", true);
    std::string why;
    editor_host first, second;
    IPtr<IPlugView> unattached;
    if (first_attached)
      ASSERT_TRUE(first.Open(p.controller, &why)) << why;
    else
      unattached = IPtr<IPlugView>(p.controller->createView("editor"), false);
    ASSERT_TRUE(second.Open(p.controller, &why)) << why;
    Start(p);
    audio_thread audio(p.processor, host_lock);
    first.Turn();
    pump(second, [] { return true; });

    auto* display = static_cast<Display*>(second.Connection());
    for (const int type : {ButtonPress, ButtonRelease})
      send_button(display, second.ViewWindow(), type, kVolumeX, kVolumeY, Button3);
    XSync(display, False);
    pump(second, [&] { return !handler->Menus().empty(); });
    first.Turn();

    const std::vector<context_menu_record> menus = handler->Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].view, second.View());
    EXPECT_TRUE(menus[0].popped_up);
    EXPECT_EQ(menus[0].x, kVolumeX);
    EXPECT_EQ(menus[0].y, kVolumeY);
  }
}
#endif
