// MIDI learn in a VST3 host: the editor's MIDI CC page, opened with a click in the view, turns
// the controller mapping over to the learn proxies; a proxy change the host sends teaches the
// armed field; closing the page brings the controller map back, with the learnt controller.
#include "vst3_editor_host.h"
#include "vst3_fixture.h"
#include "x11_events.h"

#if VARNIX_TEST_X11
#include <stdlib.h>

#include <functional>

// After the test headers: Xlib's macros (None, Bool) clash with theirs.
#include <X11/Xlib.h>

namespace vst3_test {
namespace {

constexpr ParamID kVolumeCC = 82;  // "MIDI CC: Volume Control"
constexpr ParamID kLearnBase = 157;

class Vst3MidiLearn : public Vst3Plugin {
 protected:
  void SetUp() override {
    Vst3Plugin::SetUp();
    const char* name = getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "DISPLAY is unset; run under xvfb-run";
    std::string why;
    ASSERT_TRUE(editor.Open(plug.controller, &why)) << why;
    display = static_cast<Display*>(editor.Connection());
    child = editor.ViewWindow();
    ASSERT_NE(child, 0u);
    Pump([] { return true; });
  }
  void TearDown() override {
    editor.Close();
    Vst3Plugin::TearDown();
  }

  // Runs the view's run-loop handlers and timers until done() holds; gives up when nothing more
  // arrives.
  void Pump(const std::function<bool()>& done) {
    for (int round = 0; round < 50; ++round) {
      editor.Turn();
      if (done()) return;
      editor.WaitForEvents(100);
    }
  }
  void Click(int x, int y) {
    for (const int type : {ButtonPress, ButtonRelease}) send_button(display, child, type, x, y);
    XSync(display, False);
  }
  // The parameter the host is told controller n drives on bus 0; -1 when refused.
  int64 Mapped(CtrlNumber n, int32 bus = 0) {
    ParamID id = 0;
    return plug.midi_mapping->getMidiControllerAssignment(bus, 0, n, id) == kResultOk ? int64(id) : -1;
  }
  bool Learning() { return Mapped(7) == kLearnBase + 5; }

  editor_host editor;
  Display* display = nullptr;
  Window child = 0;
};

TEST_F(Vst3MidiLearn, TheOpenPageMapsControllersToLearnProxiesAndTheProxyTeachesTheArmedField) {
  Start(plug);
  process_buffers out(kSample32, 2, 48000);
  EXPECT_EQ(Mapped(7), -1);
  EXPECT_EQ(Mapped(16), 1);  // the factory map: Volume Control

  handler->restarts.clear();
  Click(1000, 465);  // the page's open button
  Pump([&] { return Learning() && !handler->restarts.empty(); });
  ASSERT_TRUE(Learning());
  ASSERT_FALSE(handler->restarts.empty());
  EXPECT_EQ(handler->restarts.back() & (kParamValuesChanged | kMidiCCAssignmentChanged),
            kParamValuesChanged | kMidiCCAssignmentChanged);

  struct row {
    int32 bus;
    CtrlNumber controller;
    int64 id;
  };
  // Every controller 2..119 goes to its proxy, on any bus; the others are refused.
  for (const row& r : {row{0, 2, 157}, row{0, 64, 219}, row{0, 119, 274}, row{1, 7, 162}, row{0, 1, -1},
                       row{0, 0, -1}, row{0, 120, -1}, row{0, Vst::kPitchBend, -1}}) {
    SCOPED_TRACE(r.controller);
    EXPECT_EQ(Mapped(r.controller, r.bus), r.id);
  }

  // Nothing is armed: the proxy teaches nothing.
  auto send_proxy = [&] {
    IPtr<parameter_changes> changes(new parameter_changes, false);
    changes->Add(kLearnBase + 5, 0.5);
    EXPECT_EQ(out.Process(plug.processor, 256, nullptr, changes), kResultOk);
  };
  send_proxy();
  EXPECT_NEAR(plug.controller->getParamNormalized(kVolumeCC), 16 / 200.0, 1e-9);
  // Arm the Volume field; the host sends the proxy of controller 7 until the click has arrived.
  Click(278 + 150, 107 + 15);
  Pump([&] {
    send_proxy();
    return plug.controller->getParamNormalized(kVolumeCC) != 16 / 200.0;
  });
  EXPECT_NEAR(plug.controller->getParamNormalized(kVolumeCC), 7 / 200.0, 1e-9);

  // Closing: the host is sent back to the controller map, which has the learnt controller.
  handler->restarts.clear();
  Click(1070, 478);
  Pump([&] { return !Learning() && !handler->restarts.empty(); });
  EXPECT_EQ(Mapped(7), 1);
  EXPECT_EQ(Mapped(16), -1);
  EXPECT_EQ(Mapped(kCtrlSustainOnOff), int64(kIdSustain));
  EXPECT_EQ(Mapped(Vst::kPitchBend), int64(kIdPitchBend));
  EXPECT_EQ(Mapped(7, 1), -1);
  EXPECT_FALSE(handler->restarts.empty());
}

}  // namespace
}  // namespace vst3_test
#endif  // VARNIX_TEST_X11
