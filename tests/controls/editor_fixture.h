#pragma once
// A plug-in object with an editor of its size showing the background bitmap, for the tests of
// the instrument's controls. Each test attaches its own controls and makes its headless editor.
#include <memory>

#include "IGraphics.h"
#include "headless_editor.h"
#include "plugin/plugin_fixture.h"

class EditorTest : public PluginTest {
 protected:
  // The plug-in object and the editor with the background; check HasFatalFailure() after.
  void MakeEditor() {
    plug = Make();
    ASSERT_NE(plug, nullptr);
    graphics = std::make_unique<IGraphics>(plug.get(), 1250, 550);
    graphics->SetResourceRoot(VARNIX_SOURCE_DIR);
    graphics->AttachBackground(7102, "resources/img/bg.png");
  }

  // The same with a small instrument on every fret, playing at 48 kHz. Soft notes would start
  // past the end of the short samples: every note starts at the top.
  void MakePlayingEditor() {
    InstallInstrument(25, 2000);
    MakeEditor();
    if (HasFatalFailure()) return;
    plug->SetSampleRate(48000);
    plug->Reset();
    plug->attack = 0;
  }

  // The editor goes before the controls it drives, and they before the plug-in object.
  void DropEditor() {
    editor.reset();
    graphics.reset();
    plug.reset();
  }

  std::unique_ptr<varnix> plug;
  std::unique_ptr<IGraphics> graphics;
  std::unique_ptr<headless_editor> editor;
};
