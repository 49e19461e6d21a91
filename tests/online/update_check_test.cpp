// The versions page's reply grammar, the announcement's file name rule, and the
// update check against the loopback service.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "http_client.h"
#include "online/loopback_service.h"
#include "update_check.h"
#include "vandrilHTTP.h"

namespace {

// A reply must start with this line; without it the parse gives 3 and reads nothing.
const std::string kBanner = "ZORBIL TANQ SOFTWARE VERSIONS\n";

// Buffer sizes as the parser receives them. link, image and url hold 1000 bytes, so longer values
// end at 999 characters. result starts at -1 so that an unset result shows.
struct parsed {
  int result = -1;
  char current[100] = {}, newer[100] = {}, link[1000] = {}, image[1000] = {}, url[1000] = {};
};

parsed Parse(const std::string& reply) {
  parsed p;
  // The installed version 0x010500 holds major, minor and patch in one byte each, which the parse
  // prints as "v1.5.0".
  p.result = update_check::ParseReply(reply.c_str(), "ztva", 0x010500, p.current, p.newer, p.link, p.image, p.url);
  return p;
}

struct grammar_case {
  const char* name;
  std::string reply;
  int result;
  const char* newer;  // expected new version text ("" when nothing is read)
};

// The parse gives 0 when the listed version is newer, 8 when it is the same or older, and 3 when
// no version is read. Parts are summed as major*65536 + minor*256 + patch with carries: for
// example, 1.4.300 is 65536 + 1024 + 300 = 66860, which reads back as 1.5.44.
TEST(UpdateCheckGrammar, VersionsAndResults) {
  const grammar_case cases[] = {
      {"same version", kBanner + "ztva=v1.5.0=)", 8, "v1.5.0"},
      {"newer patch", kBanner + "ztva=v1.5.1=)", 0, "v1.5.1"},
      {"older", kBanner + "ztva=v1.4.9=)", 8, "v1.4.9"},
      {"newer major", kBanner + "abc=1\nztva=v2.0.0=) more", 0, "v2.0.0"},
      {"no banner", "ztva=v1.6.0=)", 3, ""},
      {"no product", kBanner + "ztvb=v1.6.0=)", 3, ""},
      {"no closing parenthesis", kBanner + "ztva=v1.6.0=", 3, ""},
      {"no second dot", kBanner + "ztva=v1.6=)", 3, ""},
      {"no second equals", kBanner + "ztva=v1.6.0)", 3, ""},
      // minor 256 spills into the major byte: 1 * 65536 + 256 * 256 is 2.0.0, and newer.
      {"minor 256", kBanner + "ztva=v1.256.0=)", 0, "v2.0.0"},
      {"patch 300 spills", kBanner + "ztva=v1.4.300=)", 0, "v1.5.44"},
      {"blanks and sign", kBanner + "ztva=v 1.+5. 1=)", 0, "v1.5.1"},
      {"letters read as 0", kBanner + "ztva=vx.5.1=)", 8, "v0.5.1"},
      // Numbers that do not fit three bytes are no version at all.
      {"huge major", kBanner + "ztva=v99999999999999999999999.5.0=)", 3, ""},
      {"huge patch", kBanner + "ztva=v1.5." + std::string(200, '9') + "=)", 3, ""},
      {"negative", kBanner + "ztva=v-1.5.0=)", 3, ""},
      {"major 256", kBanner + "ztva=v256.0.0=)", 3, ""},
  };
  for (const grammar_case& c : cases) {
    SCOPED_TRACE(c.name);
    const parsed p = Parse(c.reply);
    EXPECT_EQ(p.result, c.result);
    EXPECT_STREQ(p.newer, c.newer);
    // A failed parse also leaves the current version and the link empty. A successful one fills
    // both, even when nothing is newer.
    if (c.result != 3) {
      EXPECT_STREQ(p.current, "v1.5.0");
      EXPECT_STREQ(p.link, "https://www.qorvanebazaars.example/downloads/zorbil_tanq_varnix");
    } else {
      EXPECT_STREQ(p.current, "");
      EXPECT_STREQ(p.link, "");
    }
  }
}

// The image is read up to the next ')', and the url only after the image. The listed version
// equals the installed one, so every case gives 8.
TEST(UpdateCheckGrammar, ImageAndAnnouncementLinks) {
  struct link_case {
    const char* name;
    std::string tail;
    const char* image;
    const char* url;
  };
  const link_case cases[] = {
      {"both", " image=https://a.example/p/news-7.png) url=https://a.example/news)", "https://a.example/p/news-7.png",
       "https://a.example/news"},
      {"url before image is not read", " url=https://a.example/news) image=https://a.example/n.png)",
       "https://a.example/n.png", ""},
      {"no url parenthesis", " image=https://a.example/n.png) url=https://a.example/news", "https://a.example/n.png", ""},
      {"no image parenthesis", " image=https://a.example/n.png", "", ""},
      {"image up to the next parenthesis", " image=https://a.example/n.png url=https://a.example/news)",
       "https://a.example/n.png url=https://a.example/news", ""},
      {"none", " nothing more", "", ""},
  };
  for (const link_case& c : cases) {
    SCOPED_TRACE(c.name);
    const parsed p = Parse(kBanner + "ztva=v1.5.0=)" + c.tail);
    EXPECT_EQ(p.result, 8);
    EXPECT_STREQ(p.image, c.image);
    EXPECT_STREQ(p.url, c.url);
  }
  // A value longer than the buffer is cut to 999 bytes.
  const parsed p = Parse(kBanner + "ztva=v1.5.0=) image=https://a.example/" + std::string(3000, 'x') + ")");
  EXPECT_EQ(std::string(p.image).size(), 999u);
}

// Only the last path segment is taken, so "../../x.png" gives "x.png". The cases accept letters,
// digits, '_' and '-' before a lowercase ".png" that ends the link. A rejected link returns false
// and leaves the output empty, overwriting its earlier text.
TEST(UpdateCheckGrammar, AnnouncementFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.example/pics/news_2-1.png", "news_2-1.png"},
      {"https://a.example/news.png", "news.png"},
      {"https://a.example/pics/../../x.png", "x.png"},
      {"https://a.example/pics/news.PNG", ""},
      {"https://a.example/pics/news.png?x=1", ""},
      {"https://a.example/pics/", ""},
      {"https://a.example/pics/.png", ""},
      {"https://a.example/pics/a b.png", ""},
      {"https://a.example/pics/..\\..\\evil.png", ""},
      {"https://a.example/pics/n\xC3\xA9ws.png", ""},
      {"https://a.example/pics/news.png.exe", ""},
  };
  for (const auto& [link, name] : cases) {
    SCOPED_TRACE(link);
    char out[256] = "garbage";
    EXPECT_EQ(update_check::AnnouncementFileName(link, out, sizeof out), *name != 0);
    EXPECT_STREQ(out, name);
  }
}

// An engine-interface base with the codes of the instrument, for the check over the network.
class versions_client : public vandrilHTTP {
 public:
  const char* GetProductCode() override { return "ztva"; }
  const char* GetDownloadProductCode() override { return "ztvaq"; }
  int GetVersion() override { return 0x010500; }
  const char* GetDataPath() override { return "/nonexistent/"; }
  const char* GetDataFileBaseName() override { return "Instrument"; }
  void ReloadInstrument(bool) override {}
};

class UpdateCheckService : public ::testing::Test {
 protected:
  // Points the service address at the loopback service with a 3 s time-out; TearDown undoes both
  // before stopping the service.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    setenv("VARNIX_SERVICE_URL", service.BaseUrl().c_str(), 1);
    http_client_settings().timeout_ms = 3000;
  }
  void TearDown() override {
    unsetenv("VARNIX_SERVICE_URL");
    http_client_settings().timeout_ms = 10000;
    service.Stop();
  }
  // CheckForUpdate fetches the versions page and fills the same fields, with the same result
  // codes, as ParseReply.
  parsed Check() {
    parsed p;
    p.result = client.CheckForUpdate(p.current, p.newer, p.link, p.image, p.url);
    return p;
  }
  loopback_service service;
  versions_client client;
};

TEST_F(UpdateCheckService, ReadsTheVersionsPage) {
  service.SetReply("/software_versions.php",
                   loopback_reply::Text(kBanner + "ztva=v1.6.0=) image=https://a.example/n.png) url=https://a.example/x)"));
  const parsed p = Check();
  EXPECT_EQ(p.result, 0);
  EXPECT_STREQ(p.current, "v1.5.0");
  EXPECT_STREQ(p.newer, "v1.6.0");
  EXPECT_STREQ(p.image, "https://a.example/n.png");
  EXPECT_STREQ(p.url, "https://a.example/x");
  // One check makes exactly one request, for the versions page.
  ASSERT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(service.Requests()[0].target, "/software_versions.php");
}

TEST_F(UpdateCheckService, FailuresGiveThree) {
  struct failure {
    const char* name;
    loopback_reply reply;
  };
  // The entry lies beyond the bound of the reply: it is never read.
  std::string long_reply = kBanner + std::string(12000, ' ') + "ztva=v1.6.0=)";
  // A whole page that a server cuts short, one byte before its length or half way.
  const std::string page = kBanner + "ztva=v1.6.0=) image=https://a.example/n.png) url=https://a.example/x) ";
  // Closing the connection one byte short of the page leaves the body incomplete. The truncated
  // page counts as a failure even though the entry itself arrived whole.
  loopback_reply short_by_one = loopback_reply::Text(page);
  short_by_one.close_after = page.size() - 1;
  const failure cases[] = {
      {"page one byte short", short_by_one},
      {"page reset half way", loopback_reply::ClosedEarly(page)},
      {"silent server", loopback_reply::NeverAnswer()},
      {"error status", loopback_reply::ErrorStatus(500)},
      {"empty body", loopback_reply::EmptyBody()},
      {"entry past the bound", loopback_reply::Text(long_reply)},
      {"no banner", loopback_reply::Text("ztva=v1.6.0=)")},
  };
  // Waiting out the time-out for the silent server would take over 30 s.
  http_client_settings().timeout_ms = 30000;
  // With the time-out at 30 s, only the budget can end the silent case inside the 15 s bound.
  for (const failure& f : cases) {
    SCOPED_TRACE(f.name);
    service.SetReply("/software_versions.php", f.reply);
    const auto start = std::chrono::steady_clock::now();
    const parsed p = Check();
    // Every failure gives 3 and no new version.
    EXPECT_EQ(p.result, 3);
    EXPECT_STREQ(p.newer, "");
    // The check runs on the host's thread: a silent server costs it the 2 s budget at most.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  }
}

TEST_F(UpdateCheckService, NoServiceGivesThree) {
  // Nothing listens on an unused port, so the connection fails and the check gives 3.
  setenv("VARNIX_SERVICE_URL", ("http://127.0.0.1:" + std::to_string(loopback_service::UnusedPort()) + "/").c_str(), 1);
  EXPECT_EQ(Check().result, 3);
}

}  // namespace
