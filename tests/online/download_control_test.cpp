// The download panel on its own: progress text and cancel, clicks by status and area, what it
// draws, and the data-present test with damaged files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IGraphics.h"
#include "IvandrilDownloadControl.h"
#include "download_faces.h"
#include "headless_editor.h"
#include "headless_plug.h"
#include "instrument_writer.h"
#include "make_bitmaps.h"
#include "start_program.h"
#include "temp_folder.h"

namespace {

using G = IvandrilGlobalDownloadCallback;

class DownloadControlTest : public ::testing::Test {
 protected:
  // The download state is process-wide and outlives each test, so status and message are reset
  // here. cancel_ms is zeroed, and TearDown puts back 500.
  void SetUp() override {
    process_download_state().SetStatus(0);
    process_download_state().SetMessage("...");
    download_pause_settings().cancel_ms = 0;
    setenv("XDG_DATA_HOME", (folder.path + "xdg-data").c_str(), 1);
    graphics = std::make_unique<IGraphics>(&plug, 1250, 550);
    graphics->SetResourceRoot(VARNIX_SOURCE_DIR);
    // The connection check always succeeds, and spawns are recorded in spawned instead of started.
    graphics->SetConnectionTest([] { return true; });
    graphics->SetSpawn([this](const std::vector<std::string>& argv) {
      spawned.push_back(argv);
      return true;
    });
    graphics->AttachBackground(7102, "resources/img/bg.png");
    offer = graphics->LoadIBitmap(7233, "resources/img/download.png");
    progress = graphics->LoadIBitmap(7234, "resources/img/downloading.png");
    failed = graphics->LoadIBitmap(7235, "resources/img/downloading_err.png");
    ASSERT_NE(offer.mData, nullptr);
    const IColor colour(235, 200, 235, 0);
    const IText style(16, &colour, "Arial", IText::kStyleBold, IText::kAlignNear, 0, IText::kQualityClearType);
    // The same faces object is passed three times. The panel reads status, message and stop flag
    // through it, and the tests read them back via faces.
    panel = new IvandrilDownloadControl(&plug, &faces, &faces, 10, 20, offer, progress, failed, &style, &faces);
    panel_index = graphics->AttachControl(panel);
  }
  void TearDown() override {
    // The editor is built on the graphics pointer, so it is reset first.
    editor.reset();
    graphics.reset();
    unsetenv("XDG_DATA_HOME");
    download_pause_settings().cancel_ms = 500;
    process_download_state().SetStatus(0);
  }

  // Decodes the editor pixel's colour into the tag the test bitmaps carry. Draw checks then
  // compare tags instead of whole images.
  uint16_t TagAt(int x, int y) {
    const IColor c = editor->Pixel(x, y);
    return bitmaps::decode_tag(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
  }
  std::string Message() { return faces.GetMessage(); }

  // faces is built from folder.path, so folder must be declared before it.
  temp_folder folder;
  download_faces faces{folder.path + "DATA/"};
  headless_plug plug{4};
  std::unique_ptr<IGraphics> graphics;
  std::unique_ptr<headless_editor> editor;
  IBitmap offer, progress, failed;
  IvandrilDownloadControl* panel = nullptr;
  int panel_index = -1;
  std::vector<std::vector<std::string>> spawned;
};

TEST_F(DownloadControlTest, LiesOverTheEditorWithTheOfferBitmapsSize) {
  EXPECT_EQ(*panel->GetRECT(), IRECT(0, 0, offer.W, offer.H));
}

TEST_F(DownloadControlTest, ProgressTextShowsTheFileNameAndPercentOrBytes) {
  process_download_state().SetStatus(G::kDownloading);
  struct row {
    int64_t done, total;
    const char* path;
    const char* text;
  } rows[] = {
      {512, 1024, "/data/x/DATA/Instrument.3.ZorbilTanqData", "(file 4 of 9) Instrument.3.ZorbilTanqData (50 %)"},
      {1024, 1024, "/d/v.145.ZorbilTanqData", "(file 4 of 9) v.145.ZorbilTanqData (100 %)"},
      {0, 0, "/d/Instrument.0.ZorbilTanqData", "(file 4 of 9) Instrument.0.ZorbilTanqData (0 bytes)"},
      {123456, -1, "/d/Instrument.1.ZorbilTanqData", "(file 4 of 9) Instrument.1.ZorbilTanqData (123456 bytes)"},
      {7, 0, "C:\\Data\\Instrument.2.ZorbilTanqData", "(file 4 of 9) Instrument.2.ZorbilTanqData (7 bytes)"},
      {5000000000LL, 10000000000LL, "big", "(file 4 of 9) big (50 %)"},
  };
  // OnProgress returns false to continue. The text shows the part of the path after the last '/'
  // or '\', or the whole name when there is none. Percent is done * 100 / total, e.g. 512 of 1024
  // gives 50. A total of 0 or below shows bytes instead. The 5e9-byte row needs 64-bit arithmetic
  // to still give 50.
  for (const auto& r : rows) {
    EXPECT_FALSE(panel->OnProgress(false, false, r.done, r.total, r.path, 4, 9));
    EXPECT_EQ(Message(), r.text);
  }
}

TEST_F(DownloadControlTest, CancelIsSeenAtEveryReportUntilTheNextRequest) {
  process_download_state().SetStatus(G::kDownloading);
  EXPECT_FALSE(panel->OnProgress(false, false, 10, 100, "/d/f", 1, 9));
  // The user cancels; the current file's final report meets it, and so does the next file's
  // first report: a cancel is not used up by a report whose answer is ignored.
  process_download_state().SetStatus(G::kDataMissing);
  // true asks the downloader to stop. The message is cleared at the same time.
  EXPECT_TRUE(panel->OnProgress(true, false, 100, 100, "/d/f", 1, 9));
  EXPECT_EQ(Message(), "");
  // The next file's first report still answers stop, because the cancel remains in force.
  EXPECT_TRUE(panel->OnProgress(false, false, 0, 100, "/d/g", 2, 9));
  EXPECT_EQ(faces.GetStatus(), G::kDataMissing);
  EXPECT_TRUE(faces.IsStopRequested());
  // A new request clears it.
  process_download_state().SetStatus(G::kRequested);
  // Taking the new request ends the cancel, so the following report continues.
  ASSERT_TRUE(process_download_state().TakeRequest());
  EXPECT_FALSE(panel->OnProgress(false, false, 0, 100, "/d/f", 1, 9));
}

TEST_F(DownloadControlTest, ClicksByStatusAndArea) {
  struct row {
    int status, x, y, after;
    size_t spawns;
  } rows[] = {
      {G::kDataMissing, 237, 322, G::kRequested, 0},  {G::kDataMissing, 387, 364, G::kRequested, 0},
      {G::kDataMissing, 236, 340, G::kDataMissing, 0}, {G::kDataMissing, 300, 365, G::kDataMissing, 0},
      {G::kFailed, 300, 340, G::kRequested, 0},        {G::kIdle, 300, 340, G::kIdle, 0},
      {G::kDownloading, 300, 340, G::kDownloading, 0}, {G::kRequested, 300, 340, G::kRequested, 0},
      {G::kDownloading, 895, 322, G::kDataMissing, 0}, {G::kDownloading, 990, 364, G::kDataMissing, 0},
      {G::kDataMissing, 900, 340, G::kDataMissing, 0}, {G::kFailed, 900, 340, G::kFailed, 0},
      {G::kFailed, 442, 395, G::kFailed, 0},           {G::kFailed, 787, 411, G::kFailed, 1},
      {G::kDataMissing, 800, 400, G::kDataMissing, 0},
  };
  // Each row gives status, click point, expected status and spawn count. The message is reset to
  // "keep" so a cancel's clearing can be seen. Rows probe area edges: 237,322 and 387,364 request,
  // while 236,340 and 300,365 do nothing.
  for (const auto& r : rows) {
    process_download_state().SetStatus(r.status);
    process_download_state().SetMessage("keep");
    spawned.clear();
    IMouseMod mod(true);
    panel->OnMouseUp(r.x, r.y, &mod);
    EXPECT_EQ(faces.GetStatus(), r.after) << r.status << " " << r.x << "," << r.y;
    EXPECT_EQ(spawned.size(), r.spawns) << r.status << " " << r.x << "," << r.y;
    // A cancel from downloading returns to data-missing, clears the message and raises the stop
    // flag.
    if (r.status == G::kDownloading && r.after == G::kDataMissing) {
      EXPECT_EQ(Message(), "");
      EXPECT_TRUE(faces.IsStopRequested());
    }
  }
}

TEST_F(DownloadControlTest, FailedPanelOpensTheMakersSiteAsALink) {
  process_download_state().SetStatus(G::kFailed);
  IMouseMod mod(true);
  // In the failed state this point opens the link through the spawn hook: one argv of opener and
  // address.
  panel->OnMouseUp(900, 400, &mod);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "https://www.zorbiltanq.example"}));
}

// What the program area starts: the file at the program path, run by the system as a program
// of its own. The script reports how it was started.
TEST_F(DownloadControlTest, ProgramAreaStartsTheInstalledProgramItself) {
  // The path is built under the data home set in SetUp.
  char program[4096];
  ASSERT_TRUE(IvandrilDownloadControl::ProgramPath(program, sizeof program));
  EXPECT_EQ(std::string(program), folder.path + "xdg-data/ZorbilTanq/Varnix/varnix-app");
  const std::string marker = folder.path + "started";
  // The script reads its own pid, parent and session from /proc. It writes them with its argument
  // count to a .part file, then renames it, so the poller never reads a half-written report.
  const std::string script = "#!/bin/sh\n"
                             "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat\n"
                             "echo \"$pid $ppid $sid $#\" > '" + marker + ".part' && mv '" + marker + ".part' '" +
                             marker + "'\n";
  // Writes the script to the program path, then sets its mode.
  const auto place = [&](std::filesystem::perms mode) {
    std::ofstream(program) << script;
    std::filesystem::permissions(program, mode);
  };
  using P = std::filesystem::perms;
  struct row {
    const char* what;
    std::function<void()> install;
    bool starts;
  } rows[] = {
      {"program", [&] { place(P(0755)); }, true},
      {"nothing there", [] {}, false},
      {"a folder", [&] { std::filesystem::create_directory(program); }, false},
      {"a file without the run bit", [&] { place(P(0644)); }, false},
  };
  // Waits for the script's report: pid, parent, session and argument count.
  const auto started = [&](std::vector<long>* report) {
    // Polls every 10 ms for up to 5 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(marker)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(marker);
    // Fills with -1 first, so a short read leaves values that fail the checks below.
    report->assign(4, -1);
    for (long& v : *report) in >> v;
    // Removed so the next start's report cannot be mistaken for this one.
    std::filesystem::remove(marker);
    return true;
  };
  process_download_state().SetStatus(G::kFailed);
  IMouseMod mod(true);
  for (const auto& r : rows) {
    // A fresh folder for each row, so one row's install cannot leak into the next.
    std::filesystem::remove_all(folder.path + "xdg-data");
    std::filesystem::create_directories(folder.path + "xdg-data/ZorbilTanq/Varnix");
    r.install();
    spawned.clear();
    // The same start twice: directly, and by the click.
    for (int via_click = 0; via_click < 2; ++via_click) {
      if (via_click) {
        panel->OnMouseUp(500, 400, &mod);
      } else {
        EXPECT_EQ(start_program(program), r.starts) << r.what;
      }
      // When nothing should start, the marker must not exist; the check is immediate.
      if (!r.starts) {
        EXPECT_FALSE(std::filesystem::exists(marker)) << r.what << " " << via_click;
        continue;
      }
      std::vector<long> report;
      ASSERT_TRUE(started(&report)) << r.what << " " << via_click;
      EXPECT_EQ(report[3], 0) << "no arguments";
      // A session id equal to the pid means the script leads a new session.
      EXPECT_EQ(report[2], report[0]) << "a session of its own";
      EXPECT_NE(report[1], long(getpid())) << "never our child";
      // Nothing the start made is left for us to reap.
      EXPECT_LE(waitpid(-1, nullptr, WNOHANG), 0);
    }
    // The program start never goes through the spawn hook, and a click here leaves the status
    // failed.
    EXPECT_TRUE(spawned.empty()) << r.what;  // never handed to the link opener
    EXPECT_EQ(faces.GetStatus(), G::kFailed);
  }
}

TEST_F(DownloadControlTest, DrawsTheBitmapOfTheStatusAndTakesClicksOnlyWhenShown) {
  editor = std::make_unique<headless_editor>(graphics.get());
  struct row {
    int status;
    const char* bitmap;  // null: the panel shows nothing
  } rows[] = {{G::kDataMissing, "download"},
              {G::kRequested, "downloading"},
              {G::kDownloading, "downloading"},
              {G::kFailed, "downloading_err"},
              {G::kIdle, nullptr}};
  for (const auto& r : rows) {
    process_download_state().SetStatus(r.status);
    // Marks the panel for redraw so the next Tick draws the bitmap for the new status.
    panel->SetDirty(true);
    editor->Tick();
    // The centre pixel carries the bitmap's tag.
    if (r.bitmap) {
      // 625,275 is the centre of the 1250 by 550 editor.
      EXPECT_EQ(TagAt(625, 275), bitmaps::name_tag(r.bitmap)) << r.status;
    } else {
      for (const char* name : {"download", "downloading", "downloading_err"})
        EXPECT_NE(TagAt(625, 275), bitmaps::name_tag(name)) << r.status;
    }
    // The panel takes hits at 5,5, and the editor routes them to it, exactly when a bitmap is
    // shown.
    EXPECT_EQ(panel->IsHit(5, 5), r.status != G::kIdle);
    EXPECT_EQ(editor->ControlAt(5, 5) == panel_index, r.status != G::kIdle);
  }
}

TEST_F(DownloadControlTest, ProgressLineIsDrawnInItsRectangle) {
  editor = std::make_unique<headless_editor>(graphics.get());
  process_download_state().SetStatus(G::kDownloading);
  process_download_state().SetMessage("");
  panel->SetDirty(true);
  editor->Tick();
  std::vector<IColor> before;
  // Records one pixel row before the progress text. OnProgress must mark the panel dirty, and
  // after the redraw more than 20 pixels of that row differ.
  for (int x = 380; x < 700; ++x) before.push_back(editor->Pixel(x, 344));
  panel->OnProgress(false, false, 50, 100, "/d/Instrument.0.ZorbilTanqData", 1, 9);
  EXPECT_TRUE(panel->IsDirty());
  editor->Tick();
  int changed = 0;
  for (int x = 380; x < 700; ++x) changed += !(editor->Pixel(x, 344) == before[size_t(x - 380)]);
  EXPECT_GT(changed, 20);
}

TEST_F(DownloadControlTest, WithoutPlugInItDrawsNothingAndIgnoresClicks) {
  // No plug-in and no faces: the panel shows nothing, answers no clicks, reports no data, and
  // refuses downloads and progress.
  auto* bare = new IvandrilDownloadControl(nullptr, nullptr, nullptr, 0, 0, offer, progress, failed, nullptr, nullptr);
  graphics->AttachControl(bare);
  editor = std::make_unique<headless_editor>(graphics.get());
  process_download_state().SetStatus(G::kDataMissing);
  IMouseMod mod(true);
  bare->OnMouseUp(300, 340, &mod);
  // The status is unchanged because the click was ignored.
  EXPECT_EQ(process_download_state().status.load(), G::kDataMissing);
  EXPECT_FALSE(bare->IsHit(300, 340));
  EXPECT_FALSE(bare->IsDataPresent());
  EXPECT_FALSE(bare->DownloadFile("0", 1, "Instrument.0.ZorbilTanqData"));
  EXPECT_FALSE(bare->OnProgress(false, false, 1, 2, "x", 1, 9));
}

// ---- the data-present test ----

void Patch(const std::string& path, long offset, const std::string& bytes) {
  // Opening with in and out together keeps the existing contents, so only the bytes written at
  // offset change.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Truncate(const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); }
// The writer ends a sample file with the last array the index names.
void ShortenByOne(const std::string& path) { Truncate(path, std::filesystem::file_size(path) - 1); }

TEST_F(DownloadControlTest, DataIsPresentOnlyWithAllNineFilesAndGoodHeaders) {
  struct row {
    const char* what;
    bool legacy;
    std::function<void(const std::string& dir)> damage;
    bool present;
  } rows[] = {
      {"complete", false, [](const std::string&) {}, true},
      {"complete, legacy headers", true, [](const std::string&) {}, true},
      {"no marker", false, [](const std::string& d) { std::filesystem::remove(d + "v.145.ZorbilTanqData"); }, false},
      {"no string file", false, [](const std::string& d) { std::filesystem::remove(d + "Instrument.6.ZorbilTanqData"); }, false},
      {"sample header text changed", false, [](const std::string& d) { Patch(d + "Instrument.3.ZorbilTanqData", 3, "x"); }, false},
      {"sample block B without the product code", false,
       [](const std::string& d) { Patch(d + "Instrument.2.ZorbilTanqData", 1024, std::string(1024, 'z')); }, false},
      {"sample file cut inside its header", false, [](const std::string& d) { Truncate(d + "Instrument.5.ZorbilTanqData", 1500); }, false},
      // A copy that ran out of disk: the header reads, the arrays the index names do not.
      {"sample file cut to its header", false, [](const std::string& d) { Truncate(d + "Instrument.3.ZorbilTanqData", 2048); }, false},
      {"legacy sample file cut to its header", true, [](const std::string& d) { Truncate(d + "Instrument.3.ZorbilTanqData", 1024); }, false},
      {"sample file one byte short of its last array", false,
       [](const std::string& d) { ShortenByOne(d + "Instrument.7.ZorbilTanqData"); }, false},
      {"empty sample file", false, [](const std::string& d) { Truncate(d + "Instrument.1.ZorbilTanqData", 0); }, false},
      {"index without instruments", false, [](const std::string& d) { Patch(d + "Instrument.0.ZorbilTanqData", 2048, std::string(4, '\0')); }, false},
      {"index cut short", false, [](const std::string& d) { Truncate(d + "Instrument.0.ZorbilTanqData", 100000); }, false},
      {"empty marker is enough", false, [](const std::string& d) { Truncate(d + "v.145.ZorbilTanqData", 0); }, true},
  };
  // Each row rebuilds a complete folder with the writer, applies one kind of damage, and expects
  // presence only where nothing the check needs is gone.
  for (const auto& r : rows) {
    std::filesystem::remove_all(faces.folder);
    instrument_spec spec;
    spec.frets = 1;
    spec.sample_count = 200;
    spec.legacy_header = r.legacy;
    ASSERT_TRUE(write_instrument(faces.folder, spec));
    // The last row shows that the marker file must exist but may be empty.
    r.damage(faces.folder);
    EXPECT_EQ(panel->IsDataPresent(), r.present) << r.what;
  }
  // DataFileExists checks a single name in the data folder, without the header checks.
  EXPECT_TRUE(panel->DataFileExists("Instrument.4.ZorbilTanqData"));
  EXPECT_FALSE(panel->DataFileExists("missing"));
}

}  // namespace
