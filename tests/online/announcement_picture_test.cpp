// The announcement picture as the start-up sequence fetches it: kept only when it decodes as
// a PNG picture; anything else leaves nothing behind and is asked for again next time.
#include <memory>
#include <string>

#include "IGraphics.h"
#include "download_fixture.h"
#include "notice_panels.h"

namespace {

class AnnouncementPicture : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    service.SetReply("/software_versions.php",
                     loopback_reply::Text("ZORBIL TANQ SOFTWARE VERSIONS\nztva=v1.5.0=) image=" +
                                          service.FileUrl("news_7.png") + ") url=https://a.example/news)"));
    InstallInstrument(3, 2000);
    plug = AddPlug();
    ASSERT_NE(plug, nullptr);
    plug->worker.StopAndJoin();  // it reads the download panel of editors these tests free
  }
  void TearDown() override {
    Close();
    DownloadTest::TearDown();
  }
  // The notices of one construction that draws an announcement.
  void Open() {
    Close();
    graphics = std::make_unique<IGraphics>(plug, 1250, 550);
    graphics->SetResourceRoot(VARNIX_SOURCE_DIR);
    attach_notice_panels(*plug, *graphics, [] { return 17; });
  }
  void Close() {
    if (plug) {
      plug->update_panel = nullptr, plug->announcement_panel = nullptr, plug->consent_panel = nullptr;
      plug->worker.download_control = nullptr;
    }
    graphics.reset();
  }
  int PictureRequests() {
    int n = 0;
    for (const auto& r : service.Requests()) n += r.path == "/files/news_7.png";
    return n;
  }

  varnix* plug = nullptr;
  std::unique_ptr<IGraphics> graphics;
};

TEST_F(AnnouncementPicture, OnlyAPngPictureIsKept) {
  const std::string png = ReadFile(std::string(VARNIX_SOURCE_DIR) + "/resources/img/telemetry_basic.png");
  ASSERT_GT(png.size(), 1000u);
  const std::pair<const char*, std::string> refused[] = {
      {"an HTML page sent with status 200", "<html><body>404 Not Found</body></html>"},
      {"the first half of a picture", png.substr(0, png.size() / 2)},
      {"a PNG signature and garbage", png.substr(0, 8) + std::string(4000, 'g')},
  };
  // The constructor's own editor draws from the clock: it may have asked once already.
  int asked = PictureRequests();
  for (const auto& [what, body] : refused) {
    SCOPED_TRACE(what);
    service.SetReply("/files/news_7.png", loopback_reply::Text(body));
    for (int round = 0; round < 2; ++round) {
      Open();
      // Not kept, and so not used up: the next construction asks again.
      EXPECT_EQ(PictureRequests(), ++asked);
      EXPECT_FALSE(std::filesystem::exists(data + "news_7.png"));
      EXPECT_FALSE(AnyPartialFile());
    }
  }
  service.SetReply("/files/news_7.png", loopback_reply::Text(png));
  Open();
  EXPECT_EQ(ReadFile(data + "news_7.png"), png);
  Open();
  EXPECT_EQ(PictureRequests(), asked + 1);
}

}  // namespace
