// An open editor that nobody touches redraws (almost) nothing, whether bare or with a notice
// panel shown: the plug-in as its constructor builds it, its worker running, ticked at the
// editor's rate for a while; the pixels redrawn are counted, not timed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "IvandrilDownloadControl.h"
#include "IvandrilEULAControl.h"
#include "headless_editor.h"
#include "plugin/plugin_fixture.h"

namespace {

class IdleRedraw : public PluginTest {};

TEST_F(IdleRedraw, AnIdleEditorRedrawsOnlyWhatChangedWithOrWithoutANoticePanel) {
  struct idle_case {
    const char* name;
    bool data, consent;
  };
  for (const idle_case& c : {idle_case{"bare editor", true, true}, idle_case{"consent panel", true, false},
                             idle_case{"download panel", false, true},
                             idle_case{"consent over download panel (first use)", false, false}}) {
    SCOPED_TRACE(c.name);
    const std::string data = InstallInstrument(3, 2000);
    if (!c.data) std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    if (c.consent) GiveConsent(data);
    std::unique_ptr<varnix> plug = Make();
    ASSERT_NE(plug, nullptr);
    IGraphics* gui = plug->GetGUI();
    ASSERT_NE(gui, nullptr);
    {
      headless_editor editor(gui);
      // What the construction left dirty, and the redraw requests that follow a hide by one tick.
      editor.Tick();
      editor.Tick();
      // The notice this case is about shows (and takes every click), or none does.
      const bool download_shown = plug->worker.download_control->IsHit(625, 275);
      EXPECT_EQ(download_shown, !c.data);
      EXPECT_EQ(plug->consent_panel->IsShown(), !c.consent);

      // Past several worker passes (one each 100 ms), at the editor's 25 ticks a second.
      long pixels = 0;
      constexpr int kTicks = 20;
      for (int t = 0; t < kTicks; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const IRECT r = editor.Tick();
        pixels += static_cast<long>(r.W()) * r.H();
      }
      // The meter at most (18 x 102), never the panel over the whole editor (1250 x 550).
      EXPECT_LE(pixels / kTicks, 18 * 102) << pixels << " pixels redrawn in " << kTicks << " ticks";
    }
    plug.reset();
    std::filesystem::remove_all(data);
  }
}

}  // namespace
