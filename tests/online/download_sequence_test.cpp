// The instrument-data download as plug-in objects run it: from an empty data folder to a
// playing instrument, the failure table, cancel, two instances, and data that is already there.
#include <atomic>
#include <cstring>
#include <ostream>
#include <utility>

#include "download_fixture.h"

namespace {

using G = IvandrilGlobalDownloadCallback;

bool IsDecimalBelow10000(const std::string& s) {
  return !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
}

void ExpectProductRequest(const loopback_request& r, const char* operation) {
  EXPECT_EQ(r.path, "/request_product.php");
  EXPECT_EQ(r.Keys(), (std::vector<std::string>{"secret", "operation", "product", "version", "date"}));
  EXPECT_EQ(r.Param("secret"), "FERRY_SUNBEAM");
  EXPECT_EQ(r.Param("operation"), operation);
  EXPECT_EQ(r.Param("product"), "ztvaq");
  EXPECT_EQ(r.Param("version"), "v1.4.8");
  EXPECT_TRUE(IsDecimalBelow10000(r.Param("date"))) << r.Param("date");
}

void ExpectLinkRequest(const loopback_request& r, const char* index) {
  EXPECT_EQ(r.path, "/request_link.php");
  EXPECT_EQ(r.Keys(), (std::vector<std::string>{"secret", "product", "version", "idx", "date"}));
  EXPECT_EQ(r.Param("secret"), "ROAM_BELT");
  EXPECT_EQ(r.Param("product"), "ztvaq");
  EXPECT_EQ(r.Param("version"), "145");
  EXPECT_EQ(r.Param("idx"), index);
  EXPECT_TRUE(IsDecimalBelow10000(r.Param("date"))) << r.Param("date");
}

TEST_F(DownloadTest, FromAnEmptyFolderTheNineFilesArriveAndTheInstrumentPlays) {
  varnix* plug = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  EXPECT_EQ(plug->LoadedInstrumentCount(), 0);
  EXPECT_EQ(PlayNote(plug, 64), 0.0);

  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; }));
  EXPECT_EQ(Message(), "loading sample data into memory ...");

  for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
  EXPECT_FALSE(AnyPartialFile());

  const auto log = SequenceRequests();
  ASSERT_EQ(log.size(), 2u + 2 * kDataFileCount);
  ExpectProductRequest(log.front(), "STARTED");
  for (int k = 0; k < kDataFileCount; ++k) {
    ExpectLinkRequest(log[1 + 2 * k], kDataFiles[k].index);
    EXPECT_EQ(log[2 + 2 * k].path, std::string("/files/") + kDataFiles[k].name);
    EXPECT_EQ(log[2 + 2 * k].query, "");
  }
  ExpectProductRequest(log.back(), "FINISHED");

  EXPECT_GT(PlayNote(plug, 64), 0.001);
}

// One row of the failure table: what goes wrong, and the files that must be there after.
struct failure_row {
  const char* what;
  std::function<void(loopback_service&)> break_service;
  int good_files;  // files 1..good_files arrive, the rest do not
};

void PrintTo(const failure_row& row, std::ostream* os) { *os << row.what; }

class DownloadFailureTest : public DownloadTest, public ::testing::WithParamInterface<failure_row> {};

// Links for every file as the service gives them, but idx `index` answered by `reply`.
std::function<void(loopback_service&)> LinkFor(const char* index, std::function<loopback_reply(loopback_service&)> reply) {
  return [index, reply](loopback_service& s) {
    s.SetHandler("/request_link.php", [&s, index, reply](const loopback_request& r) {
      if (r.Param("idx") == index) return reply(s);
      for (int k = 0; k < kDataFileCount; ++k)
        if (r.Param("idx") == kDataFiles[k].index) return loopback_reply::Text(s.FileUrl(kDataFiles[k].name));
      return loopback_reply::EmptyBody();
    });
  };
}

// The index as the service has it, with the int32 at `at` bytes past its header replaced.
std::function<void(loopback_service&)> IndexWith(size_t at, int32_t value) {
  return [at, value](loopback_service& s) {
    std::string body = s.FileBody("Instrument.0.ZorbilTanqData");
    std::memcpy(&body[2 * 1024 + at], &value, 4);
    s.SetReply("/files/Instrument.0.ZorbilTanqData", loopback_reply::Text(body));
  };
}

const failure_row kFailures[] = {
    {"empty link for file 4", LinkFor("3", [](loopback_service&) { return loopback_reply::EmptyBody(); }), 3},
    {"error page instead of a link for file 3", LinkFor("2", [](loopback_service&) { return loopback_reply::ErrorStatus(500); }), 2},
    {"error page for the transfer of file 2",
     [](loopback_service& s) { s.SetReply("/files/Instrument.1.ZorbilTanqData", loopback_reply::ErrorStatus(404)); }, 1},
    {"link to a refused port for file 6",
     LinkFor("5", [](loopback_service&) {
       return loopback_reply::Text("http://127.0.0.1:" + std::to_string(loopback_service::UnusedPort()) + "/f");
     }), 5},
    {"link that is no web link for file 1", LinkFor("0", [](loopback_service&) { return loopback_reply::Text("file:///etc/hostname"); }), 0},
    {"link service never answers for file 7", LinkFor("6", [](loopback_service&) { return loopback_reply::NeverAnswer(); }), 6},
    {"transfer of file 5 cut off", [](loopback_service& s) {
       s.SetReply("/files/Instrument.4.ZorbilTanqData", loopback_reply::ClosedEarly(s.FileBody("Instrument.4.ZorbilTanqData")));
     }, 4},
    {"transfer of file 8 stalls", [](loopback_service& s) {
       s.SetReply("/files/Instrument.7.ZorbilTanqData", loopback_reply::Stalled(s.FileBody("Instrument.7.ZorbilTanqData"), 100));
     }, 7},
    {"empty file 4", [](loopback_service& s) { s.SetReply("/files/Instrument.3.ZorbilTanqData", loopback_reply::EmptyBody()); }, 3},
    // Complete replies with status 200 that are no data file the engine would read.
    {"error page sent as file 3", [](loopback_service& s) {
       s.SetReply("/files/Instrument.2.ZorbilTanqData", loopback_reply::Text("<html><body>Service busy</body></html>"));
     }, 2},
    {"garbage sent as file 1", [](loopback_service& s) {
       std::string garbage = s.FileBody("Instrument.0.ZorbilTanqData");
       for (size_t k = 0; k < garbage.size(); ++k) garbage[k] = static_cast<char>((k * 2654435761u) >> 13);
       s.SetReply("/files/Instrument.0.ZorbilTanqData", loopback_reply::Text(garbage));
     }, 0},
    {"half of file 6 sent as a whole", [](loopback_service& s) {
       const std::string body = s.FileBody("Instrument.5.ZorbilTanqData");
       s.SetReply("/files/Instrument.5.ZorbilTanqData", loopback_reply::Text(body.substr(0, body.size() / 2)));
     }, 5},
    {"index claiming 0x7FFFFFFF instruments", IndexWith(0, 0x7FFFFFFF), 0},
    // Larger than any file the loader reads: refused as soon as the length is announced.
    {"index announced one byte over the loader's limit", [](loopback_service& s) {
       s.SetReply("/files/Instrument.0.ZorbilTanqData", loopback_reply::Announcing(data_file_cap(0) + 1));
     }, 0},
    {"file 3 announced past every array a record can name", [](loopback_service& s) {
       s.SetReply("/files/Instrument.2.ZorbilTanqData", loopback_reply::Announcing(data_file_cap(2) + 1));
     }, 2},
    {"file 3 announced at 5 GiB, far past what the index names", [](loopback_service& s) {
       s.SetReply("/files/Instrument.2.ZorbilTanqData", loopback_reply::Announcing(int64_t{5} << 30));
     }, 2},

    {"index with a name length of -1", IndexWith(4, -1), 0},
    // Links that are not what the service meant.
    {"link for file 2 cut at the reply bound", LinkFor("1", [](loopback_service& s) {
       return loopback_reply::Text(s.FileUrl("Instrument.1.ZorbilTanqData") + "?pad=" + std::string(10000, 'a'));
     }), 1},
    {"link for file 3 with a NUL inside", LinkFor("2", [](loopback_service& s) {
       return loopback_reply::Text(s.FileUrl("Instrument.2.ZorbilTanqData") + std::string(1, '\0') + "?x");
     }), 2},
    {"file 4 redirected to ftp", [](loopback_service& s) {
       s.SetReply("/files/Instrument.3.ZorbilTanqData",
                  loopback_reply::Redirect("ftp://127.0.0.1:" + std::to_string(s.Port()) + "/files/Instrument.3.ZorbilTanqData"));
     }, 3},
};

TEST_P(DownloadFailureTest, FailsKeepsEarlierFilesAndRetriesFromFileOne) {
  const failure_row& row = GetParam();
  // A good copy of the file that fails is already there: a failed download must not destroy it.
  const int failing = row.good_files;
  std::filesystem::create_directories(data);
  std::filesystem::copy_file(source + kDataFiles[failing].name, data + kDataFiles[failing].name);

  varnix* plug = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  row.break_service(service);
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([] { return Status() == G::kFailed; })) << Status();
  EXPECT_EQ(plug->LoadedInstrumentCount(), 0);
  for (int k = 0; k < kDataFileCount; ++k) {
    if (k <= failing)
      EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;  // the earlier ones, and the one kept
    else
      EXPECT_FALSE(std::filesystem::exists(data + kDataFiles[k].name)) << kDataFiles[k].name;
  }
  EXPECT_FALSE(AnyPartialFile());
  for (const auto& r : SequenceRequests()) EXPECT_NE(r.Param("operation"), "FINISHED");

  // Mended, a retry runs the whole sequence again from file 1.
  service.ClearLog();
  service.ServeInstrument(source);
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; }));
  const auto log = SequenceRequests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].Param("idx"), "0");
  for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<failure_row>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(DownloadTest, CancelHalfWayThroughAThrottledFileKeepsTheFilesBeforeIt) {
  const std::string body = service.FileBody("Instrument.4.ZorbilTanqData");
  service.SetReply("/files/Instrument.4.ZorbilTanqData", loopback_reply::Throttled(body, 2048, 20));
  varnix* plug = AddPlug();
  ClickDownload(plug);
  // Half way through file 5, as the panel shows it.
  ASSERT_TRUE(WaitFor([] {
    const std::string m = Message();
    return m.rfind("(file 5 of 9) Instrument.4.ZorbilTanqData (", 0) == 0 && m.find("(0 %)") == std::string::npos;
  }));
  ClickCancel(plug);
  EXPECT_EQ(Status(), G::kDataMissing);
  plugs.clear();  // the worker's pass ends once the transfer sees the cancel
  EXPECT_EQ(Status(), G::kDataMissing);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
  for (int k = 4; k < kDataFileCount; ++k) EXPECT_FALSE(std::filesystem::exists(data + kDataFiles[k].name));
  EXPECT_FALSE(AnyPartialFile());
  for (const auto& r : SequenceRequests()) EXPECT_NE(r.Param("idx"), "5");
}

TEST_F(DownloadTest, CancelAsAFileCompletesStopsBeforeTheNextFile) {
  varnix* plug = AddPlug();
  // The user's cancel arrives on the editor's thread while file 3 is being served: the
  // server holds its reply until the click is done, and the transfer still completes.
  std::atomic<bool> serving{false};
  std::atomic<bool> clicked{false};
  service.SetHandler("/files/Instrument.2.ZorbilTanqData", [&](const loopback_request&) {
    serving = true;
    WaitFor([&] { return clicked.load(); }, 60);
    return loopback_reply::Text(service.FileBody("Instrument.2.ZorbilTanqData"));
  });
  ClickDownload(plug);
  const bool reached = WaitFor([&] { return serving.load(); });
  if (reached) ClickCancel(plug);
  clicked = true;
  ASSERT_TRUE(reached);
  // STARTED, then link and file for files 1 to 3.
  ASSERT_TRUE(WaitFor([&] { return SequenceRequests().size() >= 7; }));
  plugs.clear();
  EXPECT_EQ(Status(), G::kDataMissing);
  for (const auto& r : SequenceRequests()) EXPECT_NE(r.Param("idx"), "3");
  for (int k = 3; k < kDataFileCount; ++k) EXPECT_FALSE(std::filesystem::exists(data + kDataFiles[k].name));
}

TEST_F(DownloadTest, TwoInstancesOneDownloadBothPlay) {
  varnix* first = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  varnix* second = AddPlug();  // joins: the offer shows in both
  EXPECT_EQ(Status(), G::kDataMissing);
  EXPECT_TRUE(Panel(second).IsHit(10, 10));

  ClickDownload(second);
  ASSERT_TRUE(WaitFor([&] {
    return Status() == G::kIdle && PlayNote(first, 64) > 0.001 && PlayNote(second, 64) > 0.001;
  })) << "status " << Status() << ": " << Message();
  int started = 0, transfers = 0;
  for (const auto& r : SequenceRequests()) {
    started += r.Param("operation") == "STARTED";
    transfers += r.path.rfind("/files/", 0) == 0;
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(transfers, kDataFileCount);
}

TEST_F(DownloadTest, ARequestWhileTheDataIsThereFinishesAtOnce) {
  std::filesystem::create_directories(data);
  for (int k = 0; k < kDataFileCount; ++k)
    std::filesystem::copy_file(source + kDataFiles[k].name, data + kDataFiles[k].name);
  varnix* plug = AddPlug();
  EXPECT_EQ(Status(), G::kIdle);
  ASSERT_GT(plug->LoadedInstrumentCount(), 0);

  process_download_state().SetStatus(G::kRequested);
  ASSERT_TRUE(WaitFor([] { return Status() == G::kIdle; }));
  EXPECT_EQ(Message(), "loading sample data into memory ...");
  EXPECT_TRUE(SequenceRequests().empty());
  EXPECT_GT(PlayNote(plug, 64), 0.001);
}

// A string file cut short (a copy that ran out of disk, a partial restore) would load with
// its string silent: the download is offered instead, and replaces it.
TEST_F(DownloadTest, AStringFileCutShortIsOfferedForDownloadAndReplaced) {
  // String 5, whose open string plays note 40: cut, that note would be silent.
  const std::string string_file = data + kDataFiles[6].name;
  const std::uintmax_t whole = std::filesystem::file_size(source + kDataFiles[6].name);
  const std::pair<const char*, std::uintmax_t> cuts[] = {{"at its header", 2048}, {"one byte short", whole - 1}};
  for (const auto& [what, size] : cuts) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    for (int k = 0; k < kDataFileCount; ++k)
      std::filesystem::copy_file(source + kDataFiles[k].name, data + kDataFiles[k].name);
    std::filesystem::resize_file(string_file, size);
    service.ClearLog();

    varnix* plug = AddPlug();
    ASSERT_EQ(Status(), G::kDataMissing);
    EXPECT_EQ(plug->LoadedInstrumentCount(), 0);
    ClickDownload(plug);
    ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; })) << Status();
    for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
    EXPECT_GT(PlayNote(plug, 40), 0.001);
    plugs.clear();
  }
}

TEST_F(DownloadTest, DataPlacedByHandAfterAFailureIsLoaded) {
  service.SetReply("/request_link.php", loopback_reply::EmptyBody());
  varnix* plug = AddPlug();
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([] { return Status() == G::kFailed; }));
  // Each file appears whole, as a file manager's move would place it.
  std::filesystem::create_directories(data);
  for (int k = 0; k < kDataFileCount; ++k) {
    std::filesystem::copy_file(source + kDataFiles[k].name, root + "copy");
    std::filesystem::rename(root + "copy", data + kDataFiles[k].name);
  }
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; }));
  EXPECT_GT(PlayNote(plug, 64), 0.001);
}

TEST_F(DownloadTest, ANewInstanceJoinsARunningDownload) {
  const std::string body = service.FileBody("Instrument.1.ZorbilTanqData");
  // File 2 is answered only once the second instance is there, however long its
  // construction takes on a loaded machine (the transfer waits that long for its reply).
  http_client_settings().timeout_ms = 60000;
  std::atomic<bool> second_made{false};
  service.SetHandler("/files/Instrument.1.ZorbilTanqData", [&](const loopback_request&) {
    WaitFor([&] { return second_made.load(); }, 60);
    return loopback_reply::Throttled(body, 8192, 10);
  });
  varnix* first = AddPlug();
  ClickDownload(first);
  ASSERT_TRUE(WaitFor([] { return Status() == G::kDownloading; }));
  varnix* second = AddPlug();  // does not test the files, waits for the download
  second_made = true;
  EXPECT_EQ(second->LoadedInstrumentCount(), 0);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && PlayNote(second, 64) > 0.001; }));
  EXPECT_GT(PlayNote(first, 64), 0.001);
}

}  // namespace

namespace {

// The host closes the plug-in during a long download: it does not wait for the rest, and the
// download is offered again.
TEST_F(DownloadTest, ClosingThePlugInDuringADownloadAbandonsIt) {
  const std::string body = service.FileBody("Instrument.1.ZorbilTanqData");
  service.SetReply("/files/Instrument.1.ZorbilTanqData", loopback_reply::Throttled(body, 1024, 20));
  varnix* plug = AddPlug();
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([] { return Message().rfind("(file 2 of 9)", 0) == 0; }));
  plugs.clear();
  EXPECT_EQ(Status(), G::kDataMissing);
  for (const auto& r : SequenceRequests()) EXPECT_NE(r.Param("idx"), "2");
  EXPECT_FALSE(std::filesystem::exists(data + "Instrument.1.ZorbilTanqData"));
  EXPECT_FALSE(AnyPartialFile());
}

}  // namespace

namespace {

// An error page sent with status 200 as the version marker fails the download and leaves
// the marker that was there byte-identical; with it the eight files that did arrive make a
// complete set, which the plug-in then loads.
TEST_F(DownloadTest, AnErrorPageAsTheVersionMarkerKeepsTheGoodOne) {
  std::filesystem::create_directories(data);
  std::filesystem::copy_file(source + kDataFiles[kVersionMarkerFile].name, data + kDataFiles[kVersionMarkerFile].name);
  service.SetReply("/files/v.145.ZorbilTanqData", loopback_reply::Text("<html><body>404 Not Found</body></html>\n"));
  varnix* plug = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; })) << Status();
  for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
  EXPECT_FALSE(AnyPartialFile());
  int marker_requests = 0;
  for (const auto& r : SequenceRequests()) {
    EXPECT_NE(r.Param("operation"), "FINISHED");  // the download itself failed
    marker_requests += r.path == "/files/v.145.ZorbilTanqData";
  }
  EXPECT_EQ(marker_requests, 1);
}

// A link whose bytes are no UTF-8 at all (as a fuzzed reply gave them) is followed with those
// bytes percent-encoded; nothing decodes them on the way.
TEST_F(DownloadTest, ALinkOfMalformedUtf8IsFollowedAsBytes) {
  const std::string tail = "\x82\x80\x82\x82\x65\xff\xff\xff\xff\x60\x3e";
  service.SetReply("/x/%82%80%82%82e%FF%FF%FF%FF`>",
                   loopback_reply::Text(service.FileBody("Instrument.0.ZorbilTanqData")));
  LinkFor("0", [tail](loopback_service& s) { return loopback_reply::Text(s.BaseUrl() + "x/" + tail); })(service);
  varnix* plug = AddPlug();
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; }));
  for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
}

}  // namespace
