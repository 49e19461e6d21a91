// The usage record: the query's 33 keys in order, curl's escaping, the machine facts with full
// consent only, the engine's settings, and the report sent at destruction only with consent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "http_client.h"
#include "machine_facts.h"
#include "online/loopback_service.h"
#include "online/temp_folder.h"
#include "plugin/plugin_fixture.h"
#include "vandrilTelemetry.h"

namespace {

// The expected keys in their expected order. Both the built query and the request logged by the
// service are compared against this whole list, so any key added to, dropped from or moved in the
// query must change here too.
const std::vector<std::string> kKeys = {
    "secret",        "id",           "product",         "version",        "platform_plugin", "platform_os",
    "note_count",    "sampling_frequency", "ui_animations", "fine_tune",   "preset_global",   "preset_velocity",
    "preset_neck",   "bend_interval", "bend_last_notes", "mod_min",        "mod_max",         "mod_harmonic",
    "mod_last_notes", "polyphony",   "attack",          "detune",         "volume_control",  "pickup_control",
    "mic_control",   "mute_behavior", "mute_reversed",  "gain",           "version_os",      "device_input",
    "device_output", "CPU",          "RAM",             "DISK"};

// Splits the query at each '&', then splits each piece at its first '='. A piece without '='
// becomes a key with an empty value. Nothing is unescaped, so values are compared in their escaped
// form. For "a=1&b" the loop yields ("a","1"), then ("b",""), then stops once start reaches 6.
std::vector<std::pair<std::string, std::string>> Split(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  // The <= lets an empty query, or one ending in '&', yield a final empty pair.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

// The first pair with the key wins. "<missing>" equals no expected value, so an absent key fails
// the comparison instead of matching an empty value.
std::string Value(const std::string& query, const std::string& key) {
  for (const auto& [k, v] : Split(query))
    if (k == key) return v;
  return "<missing>";
}

// Machine facts with fixed values. Clearing readable makes every getter return false and leave its
// output untouched, as on a machine whose facts cannot be read.
class fixed_facts : public machine_facts {
 public:
  bool OSVersion(std::string& text) override { return give(text, os); }
  bool OutputDevices(std::vector<std::string>& names) override {
    if (!readable) return false;
    names = devices;
    return true;
  }
  bool CPUClockMHz(uint64_t& v) override { return give(v, mhz); }
  bool MemoryKB(uint64_t& v) override { return give(v, kb); }
  bool DiskBytes(uint64_t& v) override { return give(v, disk); }

  bool readable = true;
  std::string os = "Linux 6.1.0-test";
  std::vector<std::string> devices = {"A", "B"};
  // The tests expect these in the query as 2400000000 for the CPU and 16384000000 for the RAM (the
  // clock times a million, the memory times a thousand), with the disk size unchanged.
  uint64_t mhz = 2400, kb = 16384000, disk = 512110190592;

 private:
  template <typename T>
  bool give(T& out, const T& v) {
    if (readable) out = v;
    return readable;
  }
};

// The buffer is zero-filled to the full query size, so the result is terminated even where
// BuildQuery writes less, and the string ends at the first NUL.
std::string Query(vandrilTelemetry& t) {
  std::vector<char> q(vandrilTelemetry::kQuerySize, 0);
  t.BuildQuery(q.data(), q.size());
  return q.data();
}

TEST(Telemetry, QueryCarriesTheKeysInOrder) {
  vandrilTelemetry t;
  fixed_facts facts;
  t.facts = &facts;
  t.machine_facts_consent = true;
  std::snprintf(t.format_text, sizeof t.format_text, "VST3");
  t.Collect();
  const std::string q = Query(t);
  const auto pairs = Split(q);
  std::vector<std::string> keys;
  for (const auto& p : pairs) keys.push_back(p.first);
  EXPECT_EQ(keys, kKeys);
  // rfind at position 0 is a starts-with test: the query opens with the secret and product keys,
  // with id empty between them.
  EXPECT_EQ(q.rfind("secret=PLUMB_GARDEN_OWLET&id=&product=", 0), 0u) << q;
  EXPECT_EQ(Value(q, "platform_plugin"), "VST3");
  // The input device is never filled in, so its key name stands as the placeholder value. Output
  // names each carry a "___" separator.
  EXPECT_EQ(Value(q, "device_input"), "device_input");
  EXPECT_EQ(Value(q, "device_output"), "A___B___");
  EXPECT_EQ(Value(q, "version_os"), "Linux%206.1.0-test");
  EXPECT_EQ(Value(q, "CPU"), "2400000000");
  EXPECT_EQ(Value(q, "RAM"), "16384000000");
  // The last 18 characters show that DISK is the final pair, with no '&' after it.
  EXPECT_EQ(q.substr(q.size() - 18), "&DISK=512110190592");
}

// Each case reuses one facts object and sets readable afresh. Text facts fall back to their key
// name as a placeholder and the output list falls back to empty, so full consent without readable
// facts looks the same as basic consent.
TEST(Telemetry, MachineFactsNeedFullConsent) {
  fixed_facts facts;
  struct consent_case {
    bool full;
    bool readable;
    const char* os;
    const char* devices;
    const char* cpu;
  };
  // Basic consent keeps every placeholder, as a machine whose facts cannot be read.
  const consent_case cases[] = {{true, true, "Linux%206.1.0-test", "A___B___", "2400000000"},
                                {false, true, "version_os", "", "CPU"},
                                {true, false, "version_os", "", "CPU"}};
  for (const consent_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "full " << c.full << " readable " << c.readable);
    vandrilTelemetry t;
    facts.readable = c.readable;
    t.facts = &facts;
    t.machine_facts_consent = c.full;
    t.Collect();
    const std::string q = Query(t);
    EXPECT_EQ(Value(q, "version_os"), c.os);
    EXPECT_EQ(Value(q, "device_output"), c.devices);
    EXPECT_EQ(Value(q, "CPU"), c.cpu);
    EXPECT_EQ(Value(q, "RAM"), c.full && c.readable ? "16384000000" : "RAM");
    EXPECT_EQ(Value(q, "DISK"), c.full && c.readable ? "512110190592" : "DISK");
    EXPECT_EQ(Value(q, "device_input"), "device_input");
  }
}

// Unreserved characters pass through. Every other byte becomes '%' and two uppercase hex digits,
// so the two UTF-8 bytes of the accented letter give two escapes.
TEST(Telemetry, EscapingAndCutting) {
  const std::pair<std::string, std::string> cases[] = {
      {"Aa0-._~", "Aa0-._~"},
      {"USB Audio", "USB%20Audio"},
      {"a&b=c/d", "a%26b%3Dc%2Fd"},
      {"caf\xC3\xA9", "caf%C3%A9"},
  };
  for (const auto& [raw, escaped] : cases) {
    char text[100];
    std::snprintf(text, sizeof text, "%s", raw.c_str());
    vandrilTelemetry::Escape(text, sizeof text);
    EXPECT_STREQ(text, escaped.c_str());
  }
  // A text that no longer fits is cut before an escape, never inside one.
  for (size_t capacity : {8u, 9u, 10u}) {
    char text[16] = "ab cd ef";
    vandrilTelemetry::Escape(text, capacity);
    const std::string s = text;
    EXPECT_LT(s.size(), capacity);
    for (size_t pct = s.find('%'); pct != std::string::npos; pct = s.find('%', pct + 1))
      EXPECT_LE(pct + 3, s.size()) << s;
  }
}

// Forty names of 30 characters, each 33 with its separator, overflow the field. The length staying
// a multiple of 33 shows that only whole name-and-separator units are kept, and the name after
// them is dropped.
TEST(Telemetry, LongDeviceListsKeepWholeNames) {
  vandrilTelemetry t;
  fixed_facts facts;
  facts.devices.assign(40, std::string(30, 'n'));
  facts.devices.push_back("Last One");
  t.facts = &facts;
  t.machine_facts_consent = true;
  t.Collect();
  const std::string devices = t.usage.device_output;
  EXPECT_LT(devices.size(), sizeof t.usage.device_output);
  EXPECT_EQ(devices.size() % 33, 0u);
  EXPECT_EQ(devices.find("Last"), std::string::npos);
}

// The reader is pointed at a fake tree, with the root passed in without its trailing '/'. The
// expectations trace the parsing: card names are the text after " - " on each card's first line,
// memory comes from the MemTotal line only, the 2893.202 MHz clock is cut to 2893, and the disk is
// sda's 1000215216 sectors of 512 bytes with the loop device left out.
TEST(MachineFacts, ReadsProcAndSys) {
  temp_folder root;
  namespace fs = std::filesystem;
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(root.path + rel).parent_path());
    std::ofstream(root.path + rel) << text;
  };
  write("proc/asound/cards",
        " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n                      HDA Intel PCH at 0xf1\n"
        " 1 [Device         ]: USB-Audio - USB Audio Device\n                      C-Media\n");
  write("proc/meminfo", "MemTotal:       16318480 kB\nMemFree:         1000 kB\n");
  write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2893.202\n");
  write("sys/block/loop0/size", "100\n");
  write("sys/block/sda/size", "1000215216\n");
  system_machine_facts facts(root.path.substr(0, root.path.size() - 1));
  std::vector<std::string> devices;
  ASSERT_TRUE(facts.OutputDevices(devices));
  EXPECT_EQ(devices, (std::vector<std::string>{"HDA Intel PCH", "USB Audio Device"}));
  uint64_t v = 0;
  ASSERT_TRUE(facts.MemoryKB(v));
  EXPECT_EQ(v, 16318480u);
  ASSERT_TRUE(facts.CPUClockMHz(v));
  EXPECT_EQ(v, 2893u);
  ASSERT_TRUE(facts.DiskBytes(v));
  EXPECT_EQ(v, 1000215216ull * 512);
  std::string os;
  // No file in the fake tree gives the OS version; only its "Linux " start is checked.
  EXPECT_TRUE(facts.OSVersion(os));
  EXPECT_EQ(os.rfind("Linux ", 0), 0u);

  // A system without the files leaves every fact unread.
  system_machine_facts none(root.path + "missing");
  EXPECT_FALSE(none.OutputDevices(devices));
  EXPECT_FALSE(none.MemoryKB(v));
  EXPECT_FALSE(none.CPUClockMHz(v));
  EXPECT_FALSE(none.DiskBytes(v));
}

// The plug-in's own report: its settings, and the request at destruction.
class TelemetryPlugin : public PluginTest {
 protected:
  // Points the plug-in's service address at the loopback service and answers the report page with
  // "OK". The 3 s client time-out keeps a failing case short.
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(service.Start());
    service.SetReply("/software_analytics.php", loopback_reply::Text("OK"));
    setenv("VARNIX_SERVICE_URL", service.BaseUrl().c_str(), 1);
    http_client_settings().timeout_ms = 3000;
  }
  // Removes the address and puts the time-out back to 10 s before the service stops, so no later
  // test inherits them.
  void TearDown() override {
    unsetenv("VARNIX_SERVICE_URL");
    http_client_settings().timeout_ms = 10000;
    service.Stop();
    PluginTest::TearDown();
  }
  // Only the report page counts, because constructing the plug-in also fetches the versions page.
  std::vector<loopback_request> AnalyticsRequests() {
    std::vector<loopback_request> out;
    for (const loopback_request& r : service.Requests())
      if (r.path == "/software_analytics.php") out.push_back(r);
    return out;
  }
  loopback_service service;
  fixed_facts facts;
};

TEST_F(TelemetryPlugin, RecordCarriesTheSettings) {
  auto plug = Make(5);
  ASSERT_NE(plug, nullptr);
  plug->gain = 0.29;
  plug->attack = 0.57;
  // Two targets reach the query under other names: the pickup mix as pickup_control and the stroke
  // mix as mic_control.
  plug->pickup_mix_target = 0.58;
  plug->stroke_mix_target = 0.5;
  plug->mod_min = 0.3;
  plug->mod_max = 0.9;
  plug->volume_target = 77;
  plug->sample_rate = 44100;
  plug->reversed_sustain = true;
  plug->facts = &facts;
  plug->Collect();
  const std::string q = Query(*plug);
  // Hundredths just below the whole number in binary are truncated.
  EXPECT_EQ(Value(q, "gain"), "28");
  EXPECT_EQ(Value(q, "attack"), "56");
  EXPECT_EQ(Value(q, "pickup_control"), "57");
  EXPECT_EQ(Value(q, "mic_control"), "50");
  EXPECT_EQ(Value(q, "mod_min"), "30");
  EXPECT_EQ(Value(q, "mod_max"), "90");
  EXPECT_EQ(Value(q, "volume_control"), "77");
  EXPECT_EQ(Value(q, "sampling_frequency"), "44100");
  EXPECT_EQ(Value(q, "mute_reversed"), "1");
  EXPECT_EQ(Value(q, "note_count"), "1000");
  EXPECT_EQ(Value(q, "version"), "v1.5.0");
  EXPECT_EQ(Value(q, "product"), "ztvaq");
  EXPECT_EQ(Value(q, "platform_plugin"), "APP");
  EXPECT_EQ(Value(q, "platform_os"), "WINDOWS");
  EXPECT_EQ(Value(q, "id"), "");
  plug->facts = nullptr;
}

// Destroying the plug-in sends the report. Exactly one request reaches the page when statistics
// are enabled and none otherwise, and only full consent adds the machine facts.
TEST_F(TelemetryPlugin, ReportReachesTheServiceOnlyWithConsent) {
  struct consent_case {
    const char* name;
    bool enabled;
    bool full;
  };
  const consent_case cases[] = {{"no consent", false, false}, {"basic", true, false}, {"full", true, true}};
  for (const consent_case& c : cases) {
    SCOPED_TRACE(c.name);
    service.ClearLog();
    auto plug = Make();
    ASSERT_NE(plug, nullptr);
    plug->stats_enabled = c.enabled;
    plug->machine_facts_consent = c.full;
    plug->facts = &facts;
    // reset destroys the plug-in here, so the report is logged before the requests are read.
    plug.reset();
    const auto requests = AnalyticsRequests();
    ASSERT_EQ(requests.size(), c.enabled ? 1u : 0u);
    if (!c.enabled) continue;
    EXPECT_EQ(requests[0].Keys(), kKeys);
    EXPECT_EQ(requests[0].Param("secret"), "PLUMB_GARDEN_OWLET");
    EXPECT_EQ(requests[0].Param("version"), "v1.5.0");
    EXPECT_EQ(requests[0].Param("polyphony"), "64");
    EXPECT_EQ(requests[0].Param("CPU"), c.full ? "2400000000" : "CPU");
    EXPECT_EQ(requests[0].Param("device_output"), c.full ? "A___B___" : "");
  }
}

// A service that accepts and never answers holds the host's thread at most the 2 s budget:
// at construction (the update check) and at destruction (the report).
TEST_F(TelemetryPlugin, ASilentServiceHoldsConstructionAndDestructionOnlyBriefly) {
  // Waiting out the time-out would take two minutes each; the bounds leave room for a
  // sanitizer build on a loaded machine, where constructing alone can take many seconds.
  http_client_settings().timeout_ms = 120000;
  service.SetReply("/software_versions.php", loopback_reply::NeverAnswer());
  service.SetReply("/software_analytics.php", loopback_reply::NeverAnswer());
  auto start = std::chrono::steady_clock::now();
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  plug->stats_enabled = true;
  plug->facts = &facts;
  start = std::chrono::steady_clock::now();
  plug.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  // The report was still sent and logged although no answer came.
  EXPECT_EQ(AnalyticsRequests().size(), 1u);
}

}  // namespace
