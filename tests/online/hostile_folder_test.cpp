// The plug-in against a data folder and a service that misbehave: FIFOs where its files
// belong, part files a killed download left, and a download that barely moves when the host
// closes the plug-in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "download_fixture.h"

namespace {

using G = IvandrilGlobalDownloadCallback;
using std::chrono::steady_clock;

class HostileFolderTest : public DownloadTest {
 protected:
  // Constructs a plug-in on another thread. Should an open block on the FIFO at fifo_path,
  // the test opens the FIFO's other end, so the blocked open returns and the test fails
  // instead of hanging the run.
  bool ConstructsWithin(const std::string& fifo_path, int seconds) {
    auto made = std::async(std::launch::async, [this] { return Make(); });
    if (made.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
      made.get();  // and destroyed at once
      return true;
    }
    // Each opening and closing of the other end lets one blocked open and its reads end.
    while (made.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int rescue = open(fifo_path.c_str(), O_RDWR | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (rescue >= 0) close(rescue);
    }
    made.get();
    return false;
  }
};

// A FIFO at any name the plug-in opens at construction: the demo song of preset 0, the index
// and a string file of the data-present check, the consent markers, the registry file.
TEST_F(HostileFolderTest, AFifoAtAnyOfItsFileNamesNeverBlocksConstruction) {
  // Every other data file in place, so the checks reach the FIFO.
  std::filesystem::create_directories(data);
  for (int k = 0; k < kDataFileCount; ++k)
    std::filesystem::copy_file(source + kDataFiles[k].name, data + kDataFiles[k].name);
  const std::string names[] = {data + "preset-00.mid",
                               data + "Instrument.0.ZorbilTanqData",
                               data + "Instrument.4.ZorbilTanqData",
                               data + "telemetry_full_accepted.ZorbilTanqData",
                               data + "telemetry_basic_accepted.ZorbilTanqData",
                               root + "registry/HKCU.ini"};
  for (const std::string& path : names) {
    SCOPED_TRACE(path);
    const std::string kept = root + "kept";
    const bool existed = std::filesystem::exists(path);
    if (existed) std::filesystem::rename(path, kept);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(ConstructsWithin(path, 60));
    std::filesystem::remove(path);
    if (existed) std::filesystem::rename(kept, path);
  }
}

// Temporaries that a download killed with its program left behind go, at the data-present
// check and at the next download; one written recently may be another process's live
// download and stays.
TEST_F(HostileFolderTest, LeftOverPartFilesAreRemoved) {
  std::filesystem::create_directories(data);
  const std::string old_part = data + "Instrument.3.ZorbilTanqData.part";
  const std::string old_own = data + "Instrument.4.ZorbilTanqData.1234-0.part";
  const std::string fresh_part = data + "Instrument.5.ZorbilTanqData.4321-0.part";
  // The announcement picture's, of a process killed at construction, and of one constructing now.
  const std::string old_picture = data + "news_7.png.1234-1.part";
  const std::string fresh_picture = data + "news_7.png.4321-1.part";
  std::ofstream(old_part) << "half a file";
  std::ofstream(old_own) << "half a file";
  std::ofstream(fresh_part) << "being written";
  std::ofstream(old_picture) << "half a picture";
  std::ofstream(fresh_picture) << "being written";
  // A user's entries that only look like temporaries, as old: never touched.
  const std::string user_folder = data + "x.123-1.part";
  const std::string user_mix = data + "mix.2024-05.part";
  const std::string user_copy = data + "Instrument.1.ZorbilTanqData backup copy.part";
  std::filesystem::create_directory(user_folder);
  std::ofstream(user_mix) << "a user's mix";
  std::ofstream(user_copy) << "a user's copy";
  for (const std::string& p : {old_part, old_own, old_picture, user_folder, user_mix, user_copy})
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::hours(3));

  varnix* plug = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  EXPECT_FALSE(std::filesystem::exists(old_part));
  EXPECT_FALSE(std::filesystem::exists(old_own));
  EXPECT_FALSE(std::filesystem::exists(old_picture));
  EXPECT_TRUE(std::filesystem::exists(fresh_part));
  EXPECT_TRUE(std::filesystem::exists(fresh_picture));
  EXPECT_TRUE(std::filesystem::is_directory(user_folder));
  EXPECT_TRUE(std::filesystem::exists(user_mix));
  EXPECT_TRUE(std::filesystem::exists(user_copy));
  std::filesystem::remove(fresh_picture);

  // The next download fails at its first link, has left the other's temporary alone, and
  // leaves none of its own.
  std::ofstream(old_part) << "half a file";
  std::filesystem::last_write_time(old_part, std::filesystem::last_write_time(old_part) - std::chrono::hours(3));
  service.SetReply("/request_link.php", loopback_reply::EmptyBody());
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([] { return Status() == G::kFailed; }));
  EXPECT_FALSE(std::filesystem::exists(old_part));
  EXPECT_TRUE(std::filesystem::exists(fresh_part));
  for (const std::string& p : {user_folder, user_mix, user_copy}) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  for (const std::string& p : {fresh_part, user_folder, user_mix, user_copy}) std::filesystem::remove(p);
  EXPECT_FALSE(AnyPartialFile());
}

// The host closes the plug-in, or the user cancels, while a file trickles in at about 100
// bytes a second: either takes effect within about half a second, not after a whole read.
TEST_F(HostileFolderTest, ClosingOrCancellingDuringATrickleIsPrompt) {
  http_client_settings().timeout_ms = 30000;
  http_client_settings().poll_ms = 500;
  const std::string body = service.FileBody("Instrument.1.ZorbilTanqData");
  service.SetReply("/files/Instrument.1.ZorbilTanqData", loopback_reply::Throttled(body, 10, 100));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "close");
    varnix* plug = AddPlug();
    ClickDownload(plug);
    ASSERT_TRUE(WaitFor([] { return Status() == G::kDownloading && Message().rfind("(file 2 of 9)", 0) == 0; }));
    const auto start = steady_clock::now();
    if (cancel) {
      ClickCancel(plug);
      // The transfer ends, and its part file goes, while the plug-in lives on.
      EXPECT_TRUE(WaitFor([&] { return !AnyPartialFile(); }, 15));
    }
    plugs.clear();
    // A whole read at this rate would take 40 s; the bound leaves room for a loaded run.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(Status(), G::kDataMissing);
    EXPECT_FALSE(std::filesystem::exists(data + "Instrument.1.ZorbilTanqData"));
    EXPECT_FALSE(AnyPartialFile());
    service.ClearLog();
    process_download_state().SetMessage("");  // the next round waits for its own progress
  }
}

// The host closes the plug-in while the service sits silent on a link request: the worker
// leaves the request at once instead of waiting out the time-out.
TEST_F(HostileFolderTest, ClosingWhileTheLinkRequestGoesUnansweredIsPrompt) {
  // Waiting out the time-out would take 30 s.
  http_client_settings().timeout_ms = 30000;
  service.SetReply("/request_link.php", loopback_reply::NeverAnswer());
  varnix* plug = AddPlug();
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& r : service.Requests())
      if (r.path == "/request_link.php") return true;
    return false;
  }));
  const auto start = steady_clock::now();
  plugs.clear();
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(Status(), G::kDataMissing);
}

// The announcement picture is fetched on the host's thread at construction: one larger
// than any banner, or slower than the budget, is abandoned and leaves nothing behind.
TEST_F(HostileFolderTest, AnAnnouncementPictureOverItsCapOrBudgetIsAbandoned) {
  http_client_settings().timeout_ms = 30000;
  service.SetReply("/huge.png", loopback_reply::Text(std::string(3 * 1024 * 1024, 'p')));
  service.SetReply("/endless.png", loopback_reply::NoLength(std::string(3 * 1024 * 1024, 'p')));
  service.SetReply("/slow.png", loopback_reply::Throttled(std::string(1500 * 1024, 'p'), 5 * 1024, 100));
  service.SetReply("/banner.png", loopback_reply::Text(std::string(40 * 1024, 'p')));
  varnix* plug = AddPlug();
  for (const char* name : {"huge.png", "endless.png", "slow.png"}) {
    SCOPED_TRACE(name);
    const auto start = steady_clock::now();
    EXPECT_FALSE(plug->DownloadDataFile((service.BaseUrl() + name).c_str(), name, nullptr, 1, 1));
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(15));  // the slow one takes 30 s whole
    EXPECT_FALSE(std::filesystem::exists(data + name));
    EXPECT_FALSE(AnyPartialFile());
  }
  EXPECT_TRUE(plug->DownloadDataFile((service.BaseUrl() + "banner.png").c_str(), "banner.png", nullptr, 1, 1));
  EXPECT_EQ(std::filesystem::file_size(data + "banner.png"), 40u * 1024);
}

}  // namespace
