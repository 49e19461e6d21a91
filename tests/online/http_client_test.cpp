// fetch_url_text and download_url_to_file against the loopback service: replies, failure
// modes, time-outs, cancel, and the file that was there before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http_client.h"
#include "loopback_service.h"
#include "request_address.h"
#include "recording_progress.h"
#include "temp_folder.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so a
// missing target fails any comparison with "GOOD DATA" or with a body.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes. The unnamed stream is flushed and closed at
// the end of the statement, before the next line runs.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Builds a deterministic body of n bytes so a download can be compared byte for byte; k = 1 gives
// 7, and k = 251 gives (1757 + 1) & 0xff = 222.
std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>((k * 7 + k / 251) & 0xff);
  return s;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // A service that cannot bind aborts the test here. The settings are process-wide, and a 1000 ms
  // time-out with a 20 ms poll keeps the failure cases short.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    http_client_settings().timeout_ms = 1000;
    http_client_settings().poll_ms = 20;
  }
  // Stops the service first, which joins every connection thread. It then puts back 10000 and 500
  // so a test that raised timeout_ms or poll_ms does not carry that into the next test.
  void TearDown() override {
    service.Stop();
    http_client_settings().timeout_ms = 10000;
    http_client_settings().poll_ms = 500;
  }
  // Whether a download's temporary file is left in the folder.
  bool AnyTemporary() const {
    // Looks only at the folder's top level and judges each entry by its file name alone.
    for (const auto& e : std::filesystem::directory_iterator(folder.path))
      if (is_partial_file_name(e.path().filename().c_str())) return true;
    return false;
  }
  // Started afresh in SetUp, so each test registers its own replies and sees only its own request
  // log.
  loopback_service service;
  // Its path is joined to file names by plain concatenation, so it ends with a separator.
  temp_folder folder;
};

TEST_F(HttpClientTest, FetchCopiesReplyAndSendsQueryAsGiven) {
  service.SetReply("/page.php", loopback_reply::Text("hello there"));
  char reply[kReplyBufferSize];
  // The query is passed through as written; the log below checks that the keys arrived in this
  // order.
  std::string url = service.BaseUrl() + "page.php?secret=ROAM_BELT&product=ztvaq&idx=1000&date=42";
  ASSERT_TRUE(fetch_url_text(url.c_str(), reply));
  EXPECT_STREQ(reply, "hello there");
  // Requests returns a copy of the log. Exactly one entry shows the fetch made no retry or extra
  // request.
  auto log = service.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].path, "/page.php");
  // Keys keeps query order, so this checks the order as well as the names.
  EXPECT_EQ(log[0].Keys(), (std::vector<std::string>{"secret", "product", "idx", "date"}));
  EXPECT_EQ(log[0].Param("idx"), "1000");
}

TEST_F(HttpClientTest, FetchCutsLongRepliesTo9999Bytes) {
  service.SetReply("/long", loopback_reply::Text(std::string(25000, 'x')));
  // Prefilled with 'z' so the check sees a terminator written right after byte 9999. Without one,
  // the string would run into the 'z' bytes.
  std::vector<char> reply(kReplyBufferSize, 'z');
  ASSERT_TRUE(fetch_url_text((service.BaseUrl() + "long").c_str(), reply.data()));
  EXPECT_EQ(std::string(reply.data()), std::string(9999, 'x'));
}

// Every way a fetch can fail leaves the buffer as it was and returns in time.
TEST_F(HttpClientTest, FetchFailuresLeaveBufferUntouched) {
  service.SetReply("/empty", loopback_reply::EmptyBody());
  service.SetReply("/error", loopback_reply::ErrorStatus(500));
  service.SetReply("/silent", loopback_reply::NeverAnswer());
  // The port was bound and closed with no listener, so the connect is refused rather than left to
  // time out.
  const std::string refused = "http://127.0.0.1:" + std::to_string(loopback_service::UnusedPort()) + "/x";
  // The "missing" path has no handler, so the service answers 404. The last three are two non-web
  // schemes and an empty link.
  const std::vector<std::string> urls = {service.BaseUrl() + "empty", service.BaseUrl() + "error",
                                         service.BaseUrl() + "missing", service.BaseUrl() + "silent", refused,
                                         "file:///etc/hostname", "ftp://127.0.0.1/x", ""};
  for (const auto& url : urls) {
    // Reset for every URL so one case's result cannot mask another's.
    char reply[kReplyBufferSize] = "before";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch_url_text(url.c_str(), reply)) << url;
    EXPECT_STREQ(reply, "before") << url;
    // Five seconds is well above the 1000 ms time-out set in SetUp; the silent server is the case
    // that depends on the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << url;
  }
  char reply[kReplyBufferSize] = "before";
  // A null link is a failure too, not a crash.
  EXPECT_FALSE(fetch_url_text(nullptr, reply));
}

TEST_F(HttpClientTest, WebLinksAreHttpOrHttpsWithAHost) {
  struct row {
    const char* text;
    bool ok;
  } rows[] = {{"http://a.example/x", true},  {"HTTPS://a.example", true}, {"https://", false},
              {"http:///etc/passwd", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
              {"/local/path", false},        {"http://a b", false},        {"http://a.example/x\n", false},
              {"", false}};
  // The scheme matches whatever its case. A link needs a host, and a space or a trailing newline
  // makes it invalid.
  for (const auto& r : rows) EXPECT_EQ(is_web_link(r.text), r.ok) << r.text;
  EXPECT_FALSE(is_web_link(nullptr));
}

TEST_F(HttpClientTest, DownloadWritesFileAndReportsProgress) {
  // 300000 bytes is enough for several progress reports before the end.
  const std::string body = Pattern(300000);
  service.SetReply("/f", loopback_reply::Text(body));
  recording_progress progress;
  const std::string target = folder.path + "file.bin";
  // 3 and 9 are the file number and file count, passed unchanged to every progress report.
  ASSERT_TRUE(download_url_to_file((service.BaseUrl() + "f").c_str(), target.c_str(), &progress, 3, 9));
  EXPECT_EQ(ReadFile(target), body);
  ASSERT_FALSE(progress.calls.empty());
  const auto& last = progress.calls.back();
  EXPECT_TRUE(last.finished);
  EXPECT_FALSE(last.error);
  EXPECT_EQ(last.downloaded, 300000);
  // With a Content-Length, total carries it and equals downloaded on the finishing report.
  EXPECT_EQ(last.total, 300000);
  EXPECT_EQ(last.path, target);
  EXPECT_EQ(last.file_number, 3);
  EXPECT_EQ(last.file_count, 9);
  // The temporary was renamed or removed once the download succeeded.
  EXPECT_FALSE(AnyTemporary());
}

TEST_F(HttpClientTest, DownloadWithoutLengthPassesMinusOne) {
  const std::string body = Pattern(60000);
  service.SetReply("/f", [&] {
    loopback_reply r = loopback_reply::Throttled(body, 4000, 10);
    // With send_length false, Serve writes no Content-Length unless announced_length is zero or
    // more, so the client is not told the size.
    r.send_length = false;
    return r;
  }());
  recording_progress progress;
  const std::string target = folder.path + "file.bin";
  ASSERT_TRUE(download_url_to_file((service.BaseUrl() + "f").c_str(), target.c_str(), &progress, 1, 1));
  EXPECT_EQ(ReadFile(target), body);
  // Every report, the finishing one included, must give -1 as the total.
  for (const auto& c : progress.calls) EXPECT_EQ(c.total, -1);
}

// The failure table: each keeps the good file that was there and leaves no partial file.
TEST_F(HttpClientTest, FailedDownloadsKeepTheFileThatWasThere) {
  const std::string body = Pattern(200000);
  service.SetReply("/empty", loopback_reply::EmptyBody());
  service.SetReply("/error", loopback_reply::ErrorStatus(404));
  service.SetReply("/cut", loopback_reply::ClosedEarly(body));
  service.SetReply("/silent", loopback_reply::NeverAnswer());
  service.SetReply("/stall", loopback_reply::Stalled(body, 200));
  const std::string refused = "http://127.0.0.1:" + std::to_string(loopback_service::UnusedPort()) + "/f";
  const std::vector<std::string> urls = {service.BaseUrl() + "empty", service.BaseUrl() + "error",
                                         service.BaseUrl() + "cut",   service.BaseUrl() + "silent",
                                         service.BaseUrl() + "stall", refused,
                                         "file:///etc/hostname"};
  const std::string target = folder.path + "good.bin";
  for (const auto& url : urls) {
    // Rewritten each round so every case starts from the same good file.
    WriteFile(target, "GOOD DATA");
    recording_progress progress;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download_url_to_file(url.c_str(), target.c_str(), &progress, 2, 9)) << url;
    // Six seconds bounds the silent and stalled cases against the 1000 ms time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << url;
    EXPECT_EQ(ReadFile(target), "GOOD DATA") << url;
    EXPECT_FALSE(AnyTemporary()) << url;
    // Even a failure sends a last report with both finished and error set.
    ASSERT_FALSE(progress.calls.empty()) << url;
    EXPECT_TRUE(progress.calls.back().finished) << url;
    EXPECT_TRUE(progress.calls.back().error) << url;
  }
}

TEST_F(HttpClientTest, CancelEndsThrottledDownloadAndKeepsOldFile) {
  const std::string body = Pattern(400000);
  service.SetReply("/slow", loopback_reply::Throttled(body, 4096, 20));
  const std::string target = folder.path + "good.bin";
  WriteFile(target, "GOOD DATA");
  recording_progress progress;
  // Set so that the cancel comes part-way through the 400000-byte body.
  progress.cancel_after_bytes = 50000;
  EXPECT_FALSE(download_url_to_file((service.BaseUrl() + "slow").c_str(), target.c_str(), &progress, 5, 9));
  EXPECT_EQ(ReadFile(target), "GOOD DATA");
  EXPECT_FALSE(AnyTemporary());
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_FALSE(progress.calls.back().finished);  // the cancelling report was the last
  // A downloaded count below the full body shows the transfer stopped early.
  EXPECT_LT(progress.calls.back().downloaded, 400000);
}

TEST_F(HttpClientTest, CancelOnFirstReportEndsWithinOnePoll) {
  service.SetReply("/slow", loopback_reply::Throttled(Pattern(400000), 4096, 20));
  recording_progress progress;
  // Zero makes the first report cancel, as the single recorded call below shows.
  progress.cancel_after_bytes = 0;
  const std::string target = folder.path + "new.bin";
  EXPECT_FALSE(download_url_to_file((service.BaseUrl() + "slow").c_str(), target.c_str(), &progress, 1, 1));
  EXPECT_EQ(progress.calls.size(), 1u);
  // The target did not exist before, and a cancelled download must not create it.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(AnyTemporary());
}

// Redirects lead to http or https only: one to ftp or to a local file is refused, not
// followed, by the text fetch and by the download alike.
TEST_F(HttpClientTest, RedirectsGoToWebLinksOnly) {
  service.SetReply("/target", loopback_reply::Text("arrived"));
  service.SetReply("/to-web", loopback_reply::Redirect(service.BaseUrl() + "target"));
  // Points at this service's own port, so only the scheme makes this redirect unacceptable.
  service.SetReply("/to-ftp", loopback_reply::Redirect("ftp://127.0.0.1:" + std::to_string(service.Port()) + "/target"));
  service.SetReply("/to-file", loopback_reply::Redirect("file:///etc/hostname"));
  char reply[kReplyBufferSize] = "before";
  // A redirect to an http link is followed, and the body of its target comes back.
  ASSERT_TRUE(fetch_url_text((service.BaseUrl() + "to-web").c_str(), reply));
  EXPECT_STREQ(reply, "arrived");
  const std::string target = folder.path + "good.bin";
  for (const char* page : {"to-ftp", "to-file"}) {
    SCOPED_TRACE(page);
    const std::string url = service.BaseUrl() + page;
    std::strcpy(reply, "before");
    EXPECT_FALSE(fetch_url_text(url.c_str(), reply));
    EXPECT_STREQ(reply, "before");
    WriteFile(target, "GOOD DATA");
    // A null progress is allowed; the redirect must still fail and leave the old file in place.
    EXPECT_FALSE(download_url_to_file(url.c_str(), target.c_str(), nullptr, 1, 1));
    EXPECT_EQ(ReadFile(target), "GOOD DATA");
  }
}

// A reply counts only when it ended cleanly with its announced length; one that hit the
// bound (cut to it, yet given) or holds a NUL says so.
TEST_F(HttpClientTest, FetchRefusesCutRepliesAndTellsHowTheReplyCame) {
  const std::string page = "a reply of some length that the server cuts";
  loopback_reply short_by_one = loopback_reply::Text(page);
  // Serve stops the body one byte short while Content-Length still announces the full size, so the
  // reply ends before its announced length.
  short_by_one.close_after = page.size() - 1;
  service.SetReply("/short", short_by_one);
  service.SetReply("/reset", loopback_reply::ClosedEarly(page));
  char reply[kReplyBufferSize] = "before";
  EXPECT_FALSE(fetch_url_text((service.BaseUrl() + "short").c_str(), reply));
  EXPECT_FALSE(fetch_url_text((service.BaseUrl() + "reset").c_str(), reply));
  EXPECT_STREQ(reply, "before");

  service.SetReply("/long", loopback_reply::Text(std::string(12000, 'x')));
  // The length 37 keeps both the embedded NUL and the literal's terminating NUL in the body.
  service.SetReply("/nul", loopback_reply::Text(std::string("http://a.example/x\0http://b.example/", 37)));
  // 9999 bytes fit exactly, so this reply is neither cut nor flagged.
  service.SetReply("/plain", loopback_reply::Text(std::string(9999, 'y')));
  struct row {
    const char* page;
    bool cut, has_nul;
  } rows[] = {{"long", true, false}, {"nul", false, true}, {"plain", false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.page);
    fetch_details details;
    // {} takes the default fetch options, and details is filled on success.
    ASSERT_TRUE(fetch_url_text((service.BaseUrl() + r.page).c_str(), reply, {}, &details));
    EXPECT_EQ(details.cut, r.cut);
    EXPECT_EQ(details.has_nul, r.has_nul);
  }
  // A reply over the bound gives its first 9999 bytes, with details or without them.
  fetch_details told;
  // Runs once without details and once with them, to show the copied text does not depend on
  // asking for details.
  for (fetch_details* details : {static_cast<fetch_details*>(nullptr), &told}) {
    std::strcpy(reply, "before");
    ASSERT_TRUE(fetch_url_text((service.BaseUrl() + "long").c_str(), reply, {}, details));
    // kReplyBufferSize - 1 equals 9999 here, as FetchCutsLongRepliesTo9999Bytes also shows.
    EXPECT_EQ(std::string(reply), std::string(kReplyBufferSize - 1, 'x'));
  }
  EXPECT_TRUE(told.cut);
}

// A budget bounds the whole request, whatever the server does: silent, or trickling.
TEST_F(HttpClientTest, ABudgetBoundsTheWholeRequest) {
  // Raised well above 15 seconds, so only the budget can end these requests in time.
  http_client_settings().timeout_ms = 30000;
  service.SetReply("/silent", loopback_reply::NeverAnswer());
  service.SetReply("/trickle", loopback_reply::Throttled(Pattern(100000), 200, 100));
  const std::string target = folder.path + "picture.png";
  for (const char* page : {"silent", "trickle"}) {
    SCOPED_TRACE(page);
    const std::string url = service.BaseUrl() + page;
    char reply[kReplyBufferSize] = "before";
    auto start = std::chrono::steady_clock::now();
    // host_thread_fetch() supplies the options whose budget is under test.
    EXPECT_FALSE(fetch_url_text(url.c_str(), reply, host_thread_fetch()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    download_options options;
    // The download gets the same budget constant through download_options.
    options.budget_ms = kHostThreadBudgetMs;
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download_url_to_file(url.c_str(), target.c_str(), nullptr, 1, 1, options));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // The target was never there, and a failed download must not create it.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(AnyTemporary());
  }
}

// A download with a size cap gives up on a larger body, announced or not.
TEST_F(HttpClientTest, ASizeCapAbandonsALargerBody) {
  const std::string big = Pattern(600000);
  service.SetReply("/announced", loopback_reply::Text(big));
  service.SetReply("/unannounced", loopback_reply::NoLength(big));
  service.SetReply("/small", loopback_reply::Text(Pattern(1000)));
  download_options options;
  // 500000 lies between the 1000-byte small body and the 600000-byte big one.
  options.max_bytes = 500000;
  const std::string target = folder.path + "picture.png";
  for (const char* page : {"announced", "unannounced"}) {
    SCOPED_TRACE(page);
    EXPECT_FALSE(download_url_to_file((service.BaseUrl() + page).c_str(), target.c_str(), nullptr, 1, 1, options));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(AnyTemporary());
  }
  // The small body under the cap still downloads, so the cap does not refuse everything.
  EXPECT_TRUE(download_url_to_file((service.BaseUrl() + "small").c_str(), target.c_str(), nullptr, 1, 1, options));
}

// Cancel takes effect at the next report, even while the server sends a byte now and then.
TEST_F(HttpClientTest, CancelIsPromptWhateverTheServerDoes) {
  http_client_settings().timeout_ms = 30000;
  // poll_ms is back at 500 with a 30000 ms time-out, so neither the time-out nor a short poll can
  // explain a prompt finish.
  http_client_settings().poll_ms = 500;
  service.SetReply("/drip", loopback_reply::Throttled(Pattern(100000), 11, 100));
  service.SetReply("/silent", loopback_reply::NeverAnswer());
  // The drip is cancelled once some bytes came, the silent one at the first report.
  const std::pair<const char*, int64_t> rows[] = {{"drip", 20}, {"silent", 0}};
  for (const auto& [page, after] : rows) {
    SCOPED_TRACE(page);
    recording_progress progress;
    progress.cancel_after_bytes = after;
    const std::string target = folder.path + "new.bin";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download_url_to_file((service.BaseUrl() + page).c_str(), target.c_str(), &progress, 1, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_FALSE(AnyTemporary());
  }
}

// Bytes of 0x80 and above in a link reach the server percent-encoded, never decoded as text:
// a link of malformed UTF-8 downloads like any other.
TEST_F(HttpClientTest, LinkBytesOver127AreSentPercentEncoded) {
  const std::string body = Pattern(5000);
  // Serve matches handlers against the raw path, without unescaping, so this reply is found only
  // if the client sends exactly this encoding.
  service.SetReply("/x/%82%80%82%82e%FF%FF%FF%FF`>", loopback_reply::Text(body));
  const std::string url = service.BaseUrl() + "x/\x82\x80\x82\x82\x65\xff\xff\xff\xff\x60\x3e";
  const std::string target = folder.path + "file.bin";
  ASSERT_TRUE(download_url_to_file(url.c_str(), target.c_str(), nullptr, 1, 1));
  EXPECT_EQ(ReadFile(target), body);
  service.SetReply("/page", loopback_reply::Text("answer"));
  char reply[kReplyBufferSize];
  ASSERT_TRUE(fetch_url_text((service.BaseUrl() + "page?name=\xc3\xa9\xff&v=1").c_str(), reply));
  const auto log = service.Requests();
  ASSERT_EQ(log.size(), 2u);
  // The log holds the raw request target, so these checks compare the bytes as sent.
  EXPECT_EQ(log[0].target, "/x/%82%80%82%82e%FF%FF%FF%FF`>");
  // Hex digits come out upper-case, and each byte is escaped on its own.
  EXPECT_EQ(log[1].target, "/page?name=%C3%A9%FF&v=1");
}

// Each row pairs a link with the address actually sent. Escapes already present are kept, a plus
// becomes %20 and an empty value loses its equals sign. Lower-case escapes become upper-case, a
// percent not followed by two hex digits is escaped as %25, and a fragment or an empty query is
// dropped.
TEST(RequestAddress, EscapesBytesNeverDecodesThem) {
  const std::pair<const char*, const char*> rows[] = {
      {"http://a.example/p?secret=ROAM_BELT&idx=1000&date=42", "http://a.example/p?secret=ROAM_BELT&idx=1000&date=42"},
      {"http://a.example/p?os=Linux%206.1&name=a%26b%3Dc%2Fd", "http://a.example/p?os=Linux%206.1&name=a%26b%3Dc%2Fd"},
      {"http://a.example/p?q=a+b&id=&x", "http://a.example/p?q=a%20b&id&x"},
      {"http://a.example/p?q=caf%C3%A9~.-_", "http://a.example/p?q=caf%C3%A9~.-_"},
      {"http://a.example/p?q=%ff%fe%zz", "http://a.example/p?q=%FF%FE%25zz"},
      {"http://a.example/\xc3\xa9/f?q=\x82", "http://a.example/%C3%A9/f?q=%82"},
      {"http://a.example/f#part", "http://a.example/f"},
      {"http://a.example/f?", "http://a.example/f"},
  };
  for (const auto& [link, sent] : rows) EXPECT_EQ(request_address(link), sent) << link;
  // A null link gives an empty string.
  EXPECT_EQ(request_address(nullptr), "");
}

// Each download writes a temporary of its own: another one's temporary beside the same
// target (a download in another process) is neither used nor removed.
TEST_F(HttpClientTest, ADownloadWritesATemporaryOfItsOwn) {
  const std::string body = Pattern(100000);
  service.SetReply("/f", loopback_reply::Text(body));
  service.SetReply("/bad", loopback_reply::ErrorStatus(404));
  const std::string target = folder.path + "file.bin";
  // Named like a partial download of the same target, as another process's temporary would be.
  const std::string others = target + ".other" + kPartSuffix;
  WriteFile(others, "another download's bytes");
  std::vector<std::string> seen;
  download_options options;
  // accept is handed each temporary path before it is used; recording the path lets the test check
  // its name.
  options.accept = [&](const char* temp) {
    seen.push_back(temp);
    return true;
  };
  ASSERT_TRUE(download_url_to_file((service.BaseUrl() + "f").c_str(), target.c_str(), nullptr, 1, 1, options));
  // The 404 download fails and must leave both the earlier good file and the other temporary
  // alone.
  EXPECT_FALSE(download_url_to_file((service.BaseUrl() + "bad").c_str(), target.c_str(), nullptr, 1, 1, options));
  EXPECT_EQ(ReadFile(target), body);
  EXPECT_EQ(ReadFile(others), "another download's bytes");
  // One entry means the failed download never passed a temporary to accept.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], others);
  // rfind at position 0 checks that the temporary's name starts with the target followed by a dot.
  EXPECT_EQ(seen[0].rfind(target + ".", 0), 0u);
  EXPECT_TRUE(is_partial_file_name(seen[0].c_str()));
  // The data folder's sweep knows it by name, and knows the other one is no such temporary.
  EXPECT_TRUE(is_download_temp_name(std::filesystem::path(seen[0]).filename().c_str()));
  EXPECT_FALSE(is_download_temp_name(std::filesystem::path(others).filename().c_str()));
  // With the other file gone, no temporary may remain, which shows the download removed its own.
  std::filesystem::remove(others);
  EXPECT_FALSE(AnyTemporary());
}

// An announced length over the cap is refused before the body: the download ends at once,
// not when the silent server's stall time-out runs out.
TEST_F(HttpClientTest, AnAnnouncedLengthOverTheCapIsRefusedAtOnce) {
  // With a 60000 ms time-out, finishing in under 20 seconds can only come from refusing the
  // header.
  http_client_settings().timeout_ms = 60000;
  // 5LL << 30 announces 5 GiB, five times the 1 GiB cap set below.
  service.SetReply("/huge", loopback_reply::Announcing(5LL << 30));
  download_options options;
  options.max_bytes = 1LL << 30;
  const std::string target = folder.path + "file.bin";
  WriteFile(target, "GOOD DATA");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(download_url_to_file((service.BaseUrl() + "huge").c_str(), target.c_str(), nullptr, 1, 1, options));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(ReadFile(target), "GOOD DATA");
  EXPECT_FALSE(AnyTemporary());
}

// The service joins each connection's thread once it has served: a long run of requests
// leaves none behind.
TEST_F(HttpClientTest, TheServiceJoinsFinishedConnections) {
  service.SetReply("/page", loopback_reply::Text("answer"));
  char reply[kReplyBufferSize];
  // 300 fetches in a row, each served on its own connection thread.
  for (int k = 0; k < 300; ++k) ASSERT_TRUE(fetch_url_text((service.BaseUrl() + "page").c_str(), reply));
  // Waits up to 30 seconds, since a thread is joined only when the accept loop next runs
  // JoinFinished after that thread has marked itself done.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (service.ConnectionThreads() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(service.ConnectionThreads(), 0u);
}

}  // namespace
