// What only shows across processes: two processes downloading into one data folder, and a
// name lookup that answers late (a getaddrinfo stand-in preloaded into a child process).
// Each case runs this test binary again as a child with a filter; the child cases skip
// themselves when the parent did not start them.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "download_fixture.h"

extern char** environ;

namespace {

using G = IvandrilGlobalDownloadCallback;
using std::chrono::steady_clock;

constexpr const char* kChildService = "VARNIX_CHILD_SERVICE";
constexpr const char* kChildFolder = "VARNIX_CHILD_FOLDER";
constexpr const char* kSlowHost = "slow-lookup.invalid";

// This binary again, running only the tests that filter names, with extra entries in its
// environment (NAME=value; they replace inherited ones). 0 when it could not be started.
pid_t SpawnSelf(const std::string& filter, const std::vector<std::string>& extra) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter_arg = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filter_arg.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : 0;
}

// The child's exit code once it ends; -1 when it did not end in time (it is then killed).
int ExitCode(pid_t pid, int seconds) {
  const auto until = steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- two processes, one data folder ----

// The child: a plug-in whose data folder is the parent's, downloading from the parent's service.
TEST_F(DownloadTest, ChildDownloadsIntoTheSharedFolder) {
  const char* url = getenv(kChildService);
  const char* folder = getenv(kChildFolder);
  if (!url || !folder) GTEST_SKIP() << "started by TwoProcessesDownloadIntoOneFolder";
  setenv("VARNIX_SERVICE_URL", url, 1);
  ASSERT_TRUE(registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path",
                                  folder));
  http_client_settings().timeout_ms = 30000;
  varnix* plug = AddPlug();
  ASSERT_EQ(Status(), G::kDataMissing);
  ClickDownload(plug);
  ASSERT_TRUE(WaitFor([&] { return Status() == G::kIdle && plug->LoadedInstrumentCount() > 0; }))
      << "status " << Status() << ": " << Message();
  EXPECT_GT(PlayNote(plug, 64), 0.001);
}

// Two processes (a host running each plug-in in its own, or the program beside a host) start
// the download into one folder at the same moment: each writes and renames only its own
// temporaries, and both end with the nine good files.
TEST_F(DownloadTest, TwoProcessesDownloadIntoOneFolder) {
  // Slow enough that the two transfers of every file overlap.
  for (int k = 0; k < kDataFileCount; ++k) {
    const std::string name = kDataFiles[k].name;
    service.SetReply("/files/" + name, loopback_reply::Throttled(service.FileBody(name), 16 * 1024, 10));
  }
  const std::vector<std::string> env = {std::string(kChildService) + "=" + service.BaseUrl(),
                                        std::string(kChildFolder) + "=" + root + "instrument"};
  const pid_t first = SpawnSelf("*.ChildDownloadsIntoTheSharedFolder", env);
  const pid_t second = SpawnSelf("*.ChildDownloadsIntoTheSharedFolder", env);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(ExitCode(first, 300), 0);
  EXPECT_EQ(ExitCode(second, 300), 0);
  for (int k = 0; k < kDataFileCount; ++k) EXPECT_TRUE(Arrived(k)) << kDataFiles[k].name;
  EXPECT_FALSE(AnyPartialFile());
  int started = 0;
  for (const auto& r : SequenceRequests()) started += r.Param("operation") == "STARTED";
  EXPECT_EQ(started, 2);  // each ran its own download
}

// ---- a late name lookup ----

#ifdef VARNIX_SLOW_LOOKUP_LIBRARY
// How long something took, in seconds.
template <typename F>
double Seconds(F&& f) {
  const auto start = steady_clock::now();
  f();
  return std::chrono::duration<double>(steady_clock::now() - start).count();
}

// The child: the service reached through a name whose lookup takes 20 s. The host's thread
// waits no longer than the 2 s budget at construction (the update check) and at destruction
// with consent (the report), and destroying a plug-in whose download waits for the lookup
// does not wait for it either. Each is measured against the same step with the address given
// as a number, so a slow machine does not count against it.
TEST_F(DownloadTest, ChildMeetsALateNameLookup) {
  if (!getenv(kChildService)) GTEST_SKIP() << "started by ALateNameLookupNeverHoldsTheHostsThread";
  http_client_settings().timeout_ms = 60000;
  const std::string slow = "http://" + std::string(kSlowHost) + ":" + std::to_string(service.Port()) + "/";
  service.SetReply("/software_analytics.php", loopback_reply::Text("OK"));
  // The download then waits in its first request, as it does for the late lookup.
  service.SetReply("/request_product.php", loopback_reply::NeverAnswer());
  double quick[3] = {}, late[3] = {};
  for (const bool lookup : {false, true}) {
    SCOPED_TRACE(lookup ? "late lookup" : "address given");
    setenv("VARNIX_SERVICE_URL", lookup ? slow.c_str() : service.BaseUrl().c_str(), 1);
    double* took = lookup ? late : quick;
    varnix* plug = nullptr;
    took[0] = Seconds([&] { plug = AddPlug(); });
    ASSERT_NE(plug, nullptr);
    plug->stats_enabled = true;
    took[1] = Seconds([&] { plugs.clear(); });

    plug = AddPlug();
    ClickDownload(plug);
    ASSERT_TRUE(WaitFor([] { return Status() == G::kDownloading; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the product request is under way
    took[2] = Seconds([&] { plugs.clear(); });
    process_download_state().SetStatus(G::kDataMissing);
  }
  const char* steps[] = {"construction", "destruction with consent", "destruction during a download"};
  for (int k = 0; k < 3; ++k) {
    // The budget is 2 s; waiting for the lookup would take 20 s.
    EXPECT_LT(late[k] - quick[k], 9.0) << steps[k] << ": " << late[k] << " s against " << quick[k] << " s";
    std::printf("%s: %.2f s with the late lookup, %.2f s without\n", steps[k], late[k], quick[k]);
  }
}

TEST(OtherProcess, ALateNameLookupNeverHoldsTheHostsThread) {
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  // The stand-in comes before the sanitizer's runtime in the library list.
  asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
  const pid_t child = SpawnSelf("*.ChildMeetsALateNameLookup",
                                {std::string(kChildService) + "=1", "LD_PRELOAD=" VARNIX_SLOW_LOOKUP_LIBRARY,
                                 std::string("VARNIX_SLOW_HOST=") + kSlowHost, "VARNIX_SLOW_SECONDS=20",
                                 "ASAN_OPTIONS=" + asan});
  ASSERT_NE(child, 0);
  EXPECT_EQ(ExitCode(child, 600), 0);
}
#endif

}  // namespace
