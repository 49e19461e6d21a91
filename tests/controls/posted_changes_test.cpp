// What the plug-in changes on a thread that is not the editor's (a host's block, a MIDI callback)
// reaches the editor's controls at the editor's next turn: the controls are untouched until then,
// and the painted editor shows the change after the tick. The plug-in as its constructor builds
// it, the change made on a thread of its own under the plug-in lock, as a block makes it.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "IGraphics.h"
#include "headless_editor.h"
#include "make_bitmaps.h"
#include "parameter_table.h"
#include "plugin/plugin_fixture.h"

namespace {

class PostedChanges : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    GiveConsent(InstallInstrument(3, 2000));
    plug = Make();
    ASSERT_NE(plug, nullptr);
    gui = plug->GetGUI();
    ASSERT_NE(gui, nullptr);
    editor = std::make_unique<headless_editor>(gui);
  }
  void TearDown() override {
    editor.reset();
    plug.reset();
    PluginTest::TearDown();
  }

  // The change runs as a block runs it: on another thread, marked as the audio thread, under
  // the plug-in lock.
  void InABlock(const std::function<void()>& change) {
    std::thread block([&] {
      IPlugBase::audio_thread_scope audio;
      critical_section_guard lock(plug->mMutex);
      change();
    });
    block.join();
  }
  // A host's value as the VST3 processor hands it on: parameter, editor, then the plug-in.
  void HostValue(int idx, double normalized) {
    plug->GetParam(idx)->SetNormalized(normalized);
    gui->SetParameterFromPlug(idx, normalized, true);
    plug->ChangeParam(idx);
  }
  void Midi(uint8_t status, uint8_t data1, uint8_t data2) {
    IMidiMsg m(0, status, data1, data2);
    plug->ProcessMidiMsg(&m);
  }
  uint16_t TagAt(int x, int y) const {
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  static uint16_t Frame(int k) { return uint16_t(0x800 | k); }
  // The control of the editor at a point it draws.
  IControl* ControlAt(int x, int y) const { return gui->GetControl(editor->ControlAt(x, y)); }

  std::unique_ptr<varnix> plug;
  IGraphics* gui = nullptr;
  std::unique_ptr<headless_editor> editor;
};

TEST_F(PostedChanges, WhatABlockChangesShowsAtTheEditorsNextTurnAndNotBefore) {
  struct change_case {
    const char* name;
    std::function<void()> block;
    int x, y;                               // a point of the control the change shows on
    std::function<bool(uint16_t)> shown;    // the tag there once it shows
    std::function<void()> at_once = [] {};  // what the plug-in holds right after the block
  };
  const IColor background = editor->Pixel(200, 450);
  const change_case cases[] = {
      {"a host's velocity preset selects curve 5",
       [&] { HostValue(kVelocityPreset, 5 / 7.0); }, 447 + 147, 33 + 20,
       [](uint16_t tag) { return tag == Frame(5); },
       [&] { EXPECT_EQ(plug->GetParam(kVelocityPreset)->Int(), 5); }},
      {"a host's gain makes the velocity preset custom",
       [&] { HostValue(kGain, 0.81); }, 447 + 147, 33 + 20,
       [](uint16_t tag) { return tag == Frame(7); },
       [&] { EXPECT_EQ(plug->GetParam(kVelocityPreset)->Int(), 7) << "the selector's hand-over comes at once"; }},
      {"a host's polyphony of 20 voices", [&] { HostValue(kPolyphony, 19 / 63.0); }, 767 + 40, 105 + 13,
       [](uint16_t tag) { return tag == Frame(5); }},
      {"a host turns the volume knob", [&] { HostValue(kVolumeControl, 0.9); }, 849 + 16, 215 + 16,
       [](uint16_t tag) { return tag == Frame(90); }},
      {"the sustain pedal lights the mute lamp", [&] { Midi(0xB0, 64, 127); }, 755 + 22, 283 + 36,
       [](uint16_t tag) { return tag == bitmaps::name_tag("mute"); }},
      {"a MIDI note holds its key on the keyboard", [&] { Midi(0x90, 43, 100); }, 200, 450,
       [&](uint16_t) { return editor->Pixel(200, 450) != background; }},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->Tick();
    editor->Tick();
    IControl* control = ControlAt(c.x, c.y);
    ASSERT_NE(control, nullptr);
    ASSERT_FALSE(control->IsDirty());
    const double value = control->GetValue();
    ASSERT_FALSE(c.shown(TagAt(c.x, c.y)));

    InABlock(c.block);
    c.at_once();
    // Nothing of the control was written on the block's thread.
    EXPECT_FALSE(control->IsDirty());
    EXPECT_EQ(control->GetValue(), value);

    const IRECT drawn = editor->Tick();
    EXPECT_TRUE(drawn.Contains(c.x, c.y)) << "the turn did not redraw the control";
    EXPECT_TRUE(c.shown(TagAt(c.x, c.y)));
  }
  ASSERT_TRUE(editor->WritePNG(std::string(VARNIX_BUILD_DIR) + "/editor-posted-changes.png"));
}

}  // namespace
