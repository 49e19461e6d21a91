// The notice panels in an editor with the committed bitmaps, set up by the start-up sequence
// against the loopback versions page: which notice shows, the consent markers, the links
// (through a recording spawn seam) and the announcement picture's rules.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IvandrilDownloadControl.h"
#include "IvandrilEULAControl.h"
#include "IvandrilNewControl.h"
#include "IvandrilTextControl.h"
#include "IvandrilUpdateControl.h"
#include "consent_markers.h"
#include "data_format.h"
#include "headless_editor.h"
#include "http_client.h"
#include "make_bitmaps.h"
#include "notice_panels.h"
#include "online/loopback_service.h"
#include "plugin/plugin_fixture.h"
#include "vandril_sites.h"

namespace {

using argv_list = std::vector<std::vector<std::string>>;
const std::string kBanner = "ZORBIL TANQ SOFTWARE VERSIONS\n";
// The middle of the 1250 x 550 editor that Open builds (1250 / 2 = 625, 550 / 2 = 275); CentreTag
// and Top both probe this point.
constexpr int kCentreX = 625, kCentreY = 275;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so a size
// check such as 1024u fails instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowers this process's soft file size limit and ignores SIGXFSZ, so that a write past the limit
// fails as on a full disk instead of ending the process. Both come back when the guard goes, on
// every way out of the test; the writes it covers must run on the test's own thread.
class file_size_limit {
 public:
  // The signal is set to be ignored before the limit is read, and the limit is lowered only when
  // both old settings were saved, so the destructor can put back whatever was changed.
  explicit file_size_limit(rlim_t bytes) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // saved_action receives the previous handler, which the destructor reinstalls.
    signal_saved = sigaction(SIGXFSZ, &ignore, &saved_action) == 0;
    limit_saved = getrlimit(RLIMIT_FSIZE, &saved_limit) == 0;
    // Without the signal ignored a write past the limit would kill the test binary.
    if (!signal_saved || !limit_saved) return;
    rlimit lowered = saved_limit;
    // A soft limit above the hard one would make setrlimit refuse; with a limit of 1023 and an
    // unlimited hard limit the new soft limit is 1023.
    lowered.rlim_cur = std::min(bytes, saved_limit.rlim_max);
    // Only this success makes the guard active; the tests assert it after the block, so a limit
    // that was never lowered fails the test instead of letting an unbounded write pass.
    lowered_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // The limit is restored before the signal, so there is no moment with the low limit in force and
  // SIGXFSZ back at its default action.
  ~file_size_limit() {
    if (limit_saved) setrlimit(RLIMIT_FSIZE, &saved_limit);
    if (signal_saved) sigaction(SIGXFSZ, &saved_action, nullptr);
  }
  // Copying is refused because two guards would each restore the same saved state.
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  bool active() const { return lowered_ok; }

 private:
  struct sigaction saved_action = {};
  rlimit saved_limit = {};
  // Each flag records one call that succeeded; the destructor undoes only what its flag says was
  // done.
  bool signal_saved = false, limit_saved = false, lowered_ok = false;
};

// The current soft limit, compared before and after the guards to show they restored it; if
// getrlimit fails, the zeroed struct gives 0.
rlim_t SoftFileSizeLimit() {
  rlimit now = {};
  getrlimit(RLIMIT_FSIZE, &now);
  return now.rlim_cur;
}

class NoticePanels : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The loopback service must be answering, and its address must be in VARNIX_SERVICE_URL,
    // before Make builds the plug-in.
    ASSERT_TRUE(service.Start());
    setenv("VARNIX_SERVICE_URL", service.BaseUrl().c_str(), 1);
    // A short client timeout keeps failing fetches brief; TearDown sets it back to 10000.
    http_client_settings().timeout_ms = 3000;
    // The default entry for tests that do not call Versions themselves; the tests that do call it
    // replace this reply before their Open.
    Versions("ztva=v1.5.0=)");
    // With the instrument there the download panel stays out of the way.
    InstallInstrument(3, 2000);
    // No marker exists yet at this point, so the consent panel shows unless a test writes a marker
    // before its Open.
    plug = Make();
    ASSERT_NE(plug, nullptr);
    // The tests give the plug-in editors of their own and free them while it lives: its worker,
    // which reads the download panel, must not run meanwhile.
    plug->worker.StopAndJoin();
    // Marker and the picture checks append file names straight onto this path, so it is used as a
    // folder prefix as it stands.
    data = plug->data_path;
  }
  // Close runs first, so the editor and the plug-in's pointers to its controls are gone before the
  // plug-in is freed; the service stops only after the plug-in that talks to it.
  void TearDown() override {
    Close();
    plug.reset();
    unsetenv("VARNIX_SERVICE_URL");
    http_client_settings().timeout_ms = 10000;
    service.Stop();
    PluginTest::TearDown();
  }

  // Replaces the reply of the versions page; tests call this before Open so that the notices are
  // built from the new entry.
  void Versions(const std::string& entry) {
    service.SetReply("/software_versions.php", loopback_reply::Text(kBanner + entry));
  }
  // A fresh editor with the notices, as one plug-in construction builds them.
  void Open(int draw = 0) {
    // The previous editor goes first, so the plug-in never holds panel pointers from two editors
    // at once.
    Close();
    graphics = std::make_unique<IGraphics>(plug.get(), 1250, 550);
    graphics->SetResourceRoot(VARNIX_SOURCE_DIR);
    // The connection check always passes. The spawn seam records each argv and reports success
    // without starting anything, so link tests inspect spawned instead.
    graphics->SetConnectionTest([] { return true; });
    graphics->SetSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    // The background is attached before the notices, which makes it control 0; Top reaches it when
    // no panel covers the centre.
    graphics->AttachBackground(7102, "resources/img/bg.png");
    // first is the index of the first notice control; the row-order test counts from here.
    first = graphics->NControls();
    // The lambda captures draw by value, so the number stays fixed for this editor; the
    // announcement rules compare 16 ("the draw misses") with 17.
    attach_notice_panels(*plug, *graphics, [draw] { return draw; });
    editor = std::make_unique<headless_editor>(graphics.get());
  }
  // The editor goes before the graphics it paints. The panel pointers are cleared because the
  // graphics holds those controls, and freeing it would leave the plug-in pointing at controls
  // that no longer exist.
  void Close() {
    editor.reset();
    if (plug) {
      plug->update_panel = nullptr, plug->announcement_panel = nullptr, plug->consent_panel = nullptr;
      plug->worker.download_control = nullptr;
    }
    graphics.reset();
  }
  // Everything is painted first so the pixel reflects the panels as they are now; the committed
  // bitmaps carry a tag in each pixel's colour, which decode_tag reads back.
  uint16_t CentreTag() {
    editor->PaintAll();
    const IColor c = editor->Pixel(kCentreX, kCentreY);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  // The control a click in the middle of the editor reaches (control 0: the background).
  IControl* Top() { return graphics->GetControl(editor->ControlAt(kCentreX, kCentreY)); }
  // The full and basic choices are stored in two separate files in the data folder.
  std::string Marker(bool full) {
    return data + (full ? "telemetry_full_accepted" : "telemetry_basic_accepted") + ".ZorbilTanqData";
  }
  // Writes a one-byte file, not the 1024-byte marker that the accept button writes; the tests that
  // use it show that its presence alone lets the next construction skip the consent panel.
  void WriteMarker(bool full) {
    std::filesystem::create_directories(data);
    std::ofstream(Marker(full)) << "x";
  }
  // rfind at position 0 matches only at the start, so this counts requests whose path begins with
  // "/files/", which are the picture downloads; the count covers everything since the last
  // ClearLog.
  int FileRequests() {
    int n = 0;
    for (const auto& r : service.Requests()) n += r.path.rfind("/files/", 0) == 0;
    return n;
  }

  loopback_service service;
  std::unique_ptr<varnix> plug;
  std::unique_ptr<IGraphics> graphics;
  std::unique_ptr<headless_editor> editor;
  // Collects every argv the spawn seam receives; Open does not clear it.
  argv_list spawned;
  std::string data;
  int first = 0;
};

// The notice controls in attach order: the update panel first, its two texts at first + 1 and
// first + 2, the download control at first + 3, and the announcement and consent panels last of
// all.
TEST_F(NoticePanels, AttachesTheRowInOrder) {
  Open();
  ASSERT_EQ(graphics->NControls() - first, kNoticePanelControls);
  EXPECT_EQ(graphics->GetControl(first), plug->update_panel);
  // download_control is held through a smart pointer, so it is compared by its raw address.
  EXPECT_EQ(graphics->GetControl(first + 3), static_cast<IControl*>(plug->worker.download_control.get()));
  EXPECT_EQ(graphics->GetControl(graphics->NControls() - 2), plug->announcement_panel);
  EXPECT_EQ(graphics->GetControl(graphics->NControls() - 1), plug->consent_panel);
  // The two texts follow the update panel, hidden and empty.
  for (int k : {1, 2}) {
    auto* text = dynamic_cast<ITextControl*>(graphics->GetControl(first + k));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsHidden());
    EXPECT_STREQ(text->GetText(), "");
  }
}

// Draw 17 and a newer version bring the update panel once consent is given; without a marker, the
// consent panel wins instead and stats stay off.
TEST_F(NoticePanels, WithoutAMarkerTheConsentPanelShowsWhateverTheVersion) {
  Versions("ztva=v1.6.0=) image=https://a.example/news.png) url=https://a.example/news)");
  Open(17);
  EXPECT_TRUE(plug->consent_panel->IsShown());
  EXPECT_FALSE(plug->update_panel->IsShown());
  EXPECT_FALSE(plug->announcement_panel->IsShown());
  EXPECT_FALSE(plug->stats_enabled);
  EXPECT_EQ(Top(), plug->consent_panel);
  // The full choice is the one shown first.
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("telemetry_full"));
  // Presses, drags, the wheel and keys do nothing; a release outside the areas neither.
  editor->Wheel(300, 300, 3);
  // A press, drag and release at y 100 to 120, well above the accept button, leave both the choice
  // and the panel untouched.
  editor->Press(700, 100);
  editor->Drag(710, 120);
  editor->Release(700, 120);
  editor->Click(60, 440);  // left of x 80
  EXPECT_TRUE(plug->consent_panel->IsShown());
  EXPECT_FALSE(plug->stats_enabled);
}

// A click at 300, 300 picks basic, so the accept button writes only the basic marker.
TEST_F(NoticePanels, BasicThenAcceptWritesTheBasicMarker) {
  Open();
  editor->Click(300, 300);
  EXPECT_FALSE(plug->consent_panel->IsFullChosen());
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("telemetry_basic"));
  editor->Click(80, 468);  // the accept button's corner
  EXPECT_FALSE(plug->consent_panel->IsShown());
  EXPECT_TRUE(plug->stats_enabled);
  EXPECT_FALSE(plug->machine_facts_consent);
  // With the panel gone, the centre falls through to the background, control 0.
  EXPECT_EQ(Top(), graphics->GetControl(0));
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("bg"));

  const std::string marker = ReadFile(Marker(false));
  // The marker is 1024 bytes: the data format's header text, then zeros to the end.
  ASSERT_EQ(marker.size(), 1024u);
  EXPECT_EQ(marker.substr(0, data_format::kHeaderText.size()), data_format::kHeaderText);
  EXPECT_EQ(marker.find_first_not_of('\0', data_format::kHeaderText.size()), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Marker(true)));

  // The next construction reads the marker and shows nothing.
  Open();
  EXPECT_TRUE(plug->stats_enabled);
  EXPECT_FALSE(plug->machine_facts_consent);
  EXPECT_FALSE(plug->consent_panel->IsShown());
}

// Full is the first choice; picking basic and then full again at 663, 370 must land back on full.
TEST_F(NoticePanels, FullIsTheFirstChoiceAndSharesTheMachineFacts) {
  Open();
  editor->Click(300, 300);  // basic
  editor->Click(663, 370);  // full again
  EXPECT_TRUE(plug->consent_panel->IsFullChosen());
  // Accepting full also turns on machine-facts consent, and only the full marker is written.
  editor->Click(269, 427);
  EXPECT_TRUE(plug->machine_facts_consent);
  EXPECT_EQ(ReadFile(Marker(true)).size(), 1024u);
  EXPECT_FALSE(std::filesystem::exists(Marker(false)));
  Open();
  EXPECT_TRUE(plug->stats_enabled);
  EXPECT_TRUE(plug->machine_facts_consent);
}

// Every limit is below the marker's 1024 bytes, from nothing writable (0) to one byte short
// (1023), and each one is tried with both markers.
TEST_F(NoticePanels, AMarkerThatCannotBeWrittenWholeIsNotLeftBehind) {
  const rlim_t before = SoftFileSizeLimit();
  for (const rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(131), rlim_t(1023)}) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << (full ? " full" : " basic"));
      // written starts true, so a write that was skipped cannot pass the EXPECT_FALSE below.
      bool active = false, written = true;
      {
        // Nothing reports inside: a report is a write as well.
        file_size_limit guard(limit);
        active = guard.active();
        if (active) written = consent_markers::WriteMarker(data.c_str(), full);
      }
      // The checks come after the guard's block, when the limit and signal are restored, so
      // gtest's own output is not cut short.
      ASSERT_TRUE(active);
      EXPECT_FALSE(written);
      EXPECT_FALSE(std::filesystem::exists(Marker(full)));
      // A partial file must not count as consent.
      EXPECT_EQ(consent_markers::ReadConsent(data.c_str()), consent_markers::consent::none);
    }
  }
  // The guards put the soft limit back each time.
  EXPECT_EQ(SoftFileSizeLimit(), before);
}

TEST_F(NoticePanels, AFailedMarkerWriteRemovesOnlyTheFileItOpened) {
  // The other marker, stored earlier, stays when this one fails.
  ASSERT_TRUE(consent_markers::WriteMarker(data.c_str(), false));
  bool active = false, written = true;
  {
    // 100 bytes cuts the full marker short, while the basic one was written earlier without a
    // guard and is already whole.
    file_size_limit guard(100);
    active = guard.active();
    if (active) written = consent_markers::WriteMarker(data.c_str(), true);
  }
  ASSERT_TRUE(active);
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(Marker(true)));
  EXPECT_EQ(ReadFile(Marker(false)).size(), 1024u);
  // The surviving basic marker still counts.
  EXPECT_EQ(consent_markers::ReadConsent(data.c_str()), consent_markers::consent::basic);
  std::filesystem::remove(Marker(false));

  // Something else at the marker's path is not opened, so it is not removed either.
  struct occupant {
    const char* name;
    // Creates something other than a regular file at the path and reports whether that worked.
    bool (*make)(const std::string& path);
  };
  const occupant occupants[] = {
      {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
      {"fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
  };
  // For each occupant, the write fails, the occupant stays, no consent is read, and the occupant
  // is removed so the next one starts from an empty path.
  for (const occupant& o : occupants) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(o.make(Marker(true)));
    EXPECT_FALSE(consent_markers::WriteMarker(data.c_str(), true));
    EXPECT_TRUE(std::filesystem::exists(Marker(true)));
    EXPECT_EQ(consent_markers::ReadConsent(data.c_str()), consent_markers::consent::none);
    std::filesystem::remove(Marker(true));
  }
}

// A limit of 512 is below the 1024-byte marker, so the accept click cannot store either choice.
TEST_F(NoticePanels, AcceptWithoutRoomForTheMarkerConsentsForThisInstanceOnly) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "basic");
    Open();
    ASSERT_TRUE(plug->consent_panel->IsShown());
    // Full is preselected, so only basic needs the click at 300, 300.
    if (!full) editor->Click(300, 300);
    bool active = false;
    {
      file_size_limit guard(512);
      active = guard.active();
      // The accept click runs inside the guard, so the marker write it triggers is the one cut
      // short.
      if (active) editor->Click(80, 468);
    }
    ASSERT_TRUE(active);
    EXPECT_FALSE(plug->consent_panel->IsShown());
    // Consent still holds in memory for this plug-in object.
    EXPECT_TRUE(plug->stats_enabled);
    EXPECT_EQ(plug->machine_facts_consent, full);
    EXPECT_FALSE(std::filesystem::exists(Marker(full)));

    // The next construction finds no marker and asks again.
    Open();
    EXPECT_TRUE(plug->consent_panel->IsShown());
    EXPECT_FALSE(plug->stats_enabled);
    EXPECT_FALSE(plug->machine_facts_consent);
  }
}

// With a marker and a newer version, the update panel takes the place of the announcement that the
// entry also carries, and its picture is never fetched.
TEST_F(NoticePanels, WithConsentANewerVersionShowsTheUpdatePanel) {
  WriteMarker(false);
  Versions("ztva=v1.6.0=) image=https://a.example/news.png) url=https://a.example/news)");
  Open(17);
  ASSERT_TRUE(plug->update_panel->IsShown());
  EXPECT_FALSE(plug->announcement_panel->IsShown());
  EXPECT_FALSE(plug->consent_panel->IsShown());
  EXPECT_EQ(FileRequests(), 0);
  auto* current = dynamic_cast<ITextControl*>(graphics->GetControl(first + 1));
  auto* newer = dynamic_cast<ITextControl*>(graphics->GetControl(first + 2));
  // The two texts carry the current and the newer version strings.
  EXPECT_STREQ(current->GetText(), "v1.5.0");
  EXPECT_STREQ(newer->GetText(), "v1.6.0");
  EXPECT_FALSE(current->IsHidden());
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("update"));

  // A click on the panel opens the downloads page through the spawn seam and closes the panel,
  // hiding its texts.
  editor->Click(400, 300);
  EXPECT_EQ(spawned, (argv_list{{"xdg-open", vandril_sites::kDownloadsPage}}));
  EXPECT_FALSE(plug->update_panel->IsShown());
  EXPECT_TRUE(current->IsHidden());
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("bg"));

  // Later closes without opening anything.
  Open();
  // Open keeps spawned, so it is emptied here to show that the closing click spawns nothing.
  spawned.clear();
  editor->Click(697, 319);
  EXPECT_FALSE(plug->update_panel->IsShown());
  EXPECT_TRUE(spawned.empty());
}

// The served picture is one of the committed bitmaps, so its tag at the centre tells it apart from
// the built-in "new" picture.
TEST_F(NoticePanels, AnnouncementFetchesItsPictureOnce) {
  WriteMarker(true);
  const std::string picture = ReadFile(std::string(VARNIX_SOURCE_DIR) + "/resources/img/telemetry_basic.png");
  service.SetReply("/files/news_7.png", loopback_reply::Text(picture));
  Versions("ztva=v1.5.0=) image=" + service.FileUrl("news_7.png") + ") url=https://a.example/news)");
  // Draw 77 (17 + 20 * 3), which still lets the announcement show.
  Open(17 + 20 * 3);
  ASSERT_TRUE(plug->announcement_panel->IsShown());
  EXPECT_FALSE(plug->update_panel->IsShown());
  // The picture is saved byte for byte in the data folder, under its own file name.
  EXPECT_EQ(ReadFile(data + "news_7.png"), picture);
  // The downloaded picture replaces "new.png".
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("telemetry_basic"));

  // The link opens, but the panel stays until the click at 1168, 427 closes it.
  editor->Click(81, 468);
  EXPECT_EQ(spawned, (argv_list{{"xdg-open", "https://a.example/news"}}));
  EXPECT_TRUE(plug->announcement_panel->IsShown());
  editor->Click(1168, 427);
  EXPECT_FALSE(plug->announcement_panel->IsShown());

  // The picture is in the data folder now: never again.
  Open(17);
  EXPECT_FALSE(plug->announcement_panel->IsShown());
  // The service log is not cleared between the two constructions, so a count of 1 means the second
  // construction fetched nothing.
  EXPECT_EQ(FileRequests(), 1);
}

TEST_F(NoticePanels, AFailedPictureDownloadStillAnnouncesWithTheBuiltInPicture) {
  WriteMarker(true);
  service.SetReply("/files/news.png", loopback_reply::ErrorStatus(404));
  Versions("ztva=v1.5.0=) image=" + service.FileUrl("news.png") + ") url=https://a.example/news)");
  Open(17);
  EXPECT_TRUE(plug->announcement_panel->IsShown());
  // A failed download leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(data + "news.png"));
  EXPECT_EQ(CentreTag(), bitmaps::name_tag("new"));
}

// Each case changes one thing from an entry that announces. Consent is given so the consent panel
// is out of the way, and a.png is served, so zero file requests shows each case was turned down
// before any fetch.
TEST_F(NoticePanels, AnnouncementRules) {
  WriteMarker(true);
  struct rule_case {
    const char* name;
    std::string entry;
    int draw;
  };
  const std::string url = ") url=https://a.example/news)";
  // Only "the draw misses" uses draw 16; every other case keeps 17.
  const rule_case cases[] = {
      {"the draw misses", "ztva=v1.5.0=) image=" + service.FileUrl("a.png") + url, 16},
      {"a newer version", "ztva=v1.6.0=) image=" + service.FileUrl("a.png") + url, 17},
      {"the check failed", "ztva=v1.6.0= image=" + service.FileUrl("a.png") + url, 17},
      {"short image link", "ztva=v1.5.0=) image=a/b.png" + url, 17},
      {"short page link", "ztva=v1.5.0=) image=" + service.FileUrl("a.png") + ") url=http://a/)", 17},
      {"not a png", "ztva=v1.5.0=) image=" + service.FileUrl("a.gif") + url, 17},
      {"odd file name", "ztva=v1.5.0=) image=" + service.FileUrl("a%20b.png") + url, 17},
      {"picture not on the web", "ztva=v1.5.0=) image=file:///etc/hosts/a.png" + url, 17},
      {"page not on the web", "ztva=v1.5.0=) image=" + service.FileUrl("a.png") + ") url=file:///etc/passwd)", 17},
  };
  service.SetReply("/files/a.png", loopback_reply::Text("x"));
  for (const rule_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared for each case, so FileRequests counts this case only.
    service.ClearLog();
    Versions(c.entry);
    Open(c.draw);
    EXPECT_FALSE(plug->announcement_panel->IsShown());
    EXPECT_EQ(FileRequests(), 0);
  }
}

// Each link is handed to both panels directly and then clicked; neither the file link, the bare
// path nor the ftp link may reach the spawn seam.
TEST_F(NoticePanels, PanelLinksOpenOnlyOnTheWeb) {
  Open();
  for (const char* link : {"file:///etc/passwd", "/usr/bin/xterm", "ftp://a.example/x"}) {
    plug->announcement_panel->Show(link);
    editor->Click(100, 440);
    plug->update_panel->Show("v1.5.0", "v1.6.0", link);
    editor->Click(400, 300);
  }
  EXPECT_TRUE(spawned.empty());
}

}  // namespace
