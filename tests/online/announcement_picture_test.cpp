// The announcement picture as the start-up sequence fetches it: kept only when it decodes as
// a PNG picture; anything else leaves nothing behind and is asked for again next time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "IGraphics.h"
#include "http_client.h"
#include "loopback_service.h"
#include "notice_panels.h"
#include "plugin/plugin_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AnnouncementPicture : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(service.Start());
    setenv("VARNIX_SERVICE_URL", service.BaseUrl().c_str(), 1);
    http_client_settings().timeout_ms = 3000;
    service.SetReply("/software_versions.php",
                     loopback_reply::Text("ZORBIL TANQ SOFTWARE VERSIONS\nztva=v1.5.0=) image=" +
                                          service.FileUrl("news_7.png") + ") url=https://a.example/news)"));
    InstallInstrument(3, 2000);
    plug = Make();
    ASSERT_NE(plug, nullptr);
    plug->worker.StopAndJoin();  // it reads the download panel of editors these tests free
    data = plug->data_path;
  }
  void TearDown() override {
    Close();
    plug.reset();
    unsetenv("VARNIX_SERVICE_URL");
    http_client_settings().timeout_ms = 10000;
    service.Stop();
    PluginTest::TearDown();
  }
  // The notices of one construction that draws an announcement.
  void Open() {
    Close();
    graphics = std::make_unique<IGraphics>(plug.get(), 1250, 550);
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
  bool AnyTemporary() {
    for (const auto& e : std::filesystem::directory_iterator(data))
      if (is_partial_file_name(e.path().filename().c_str())) return true;
    return false;
  }

  loopback_service service;
  std::unique_ptr<varnix> plug;
  std::unique_ptr<IGraphics> graphics;
  std::string data;
};

TEST_F(AnnouncementPicture, OnlyAPngPictureIsKept) {
  const std::string png = ReadFile(std::string(VARNIX_SOURCE_DIR) + "/resources/img/telemetry_basic.png");
  ASSERT_GT(png.size(), 1000u);
  const std::pair<const char*, std::string> refused[] = {
      {"an HTML page sent with status 200", "<html><body>404 Not Found</body></html>"},
      {"the first half of a picture", png.substr(0, png.size() / 2)},
      {"a PNG signature and garbage", png.substr(0, 8) + std::string(4000, 'g')},
  };
  int asked = 0;
  for (const auto& [what, body] : refused) {
    SCOPED_TRACE(what);
    service.SetReply("/files/news_7.png", loopback_reply::Text(body));
    for (int round = 0; round < 2; ++round) {
      Open();
      // Not kept, and so not used up: the next construction asks again.
      EXPECT_EQ(PictureRequests(), ++asked);
      EXPECT_FALSE(std::filesystem::exists(data + "news_7.png"));
      EXPECT_FALSE(AnyTemporary());
    }
  }
  service.SetReply("/files/news_7.png", loopback_reply::Text(png));
  Open();
  EXPECT_EQ(ReadFile(data + "news_7.png"), png);
  Open();
  EXPECT_EQ(PictureRequests(), asked + 1);
}

}  // namespace
