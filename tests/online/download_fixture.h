#pragma once
// Plug-in objects whose data folder starts empty, and a loopback service that hands out a small
// generated instrument: the setting for the download sequence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IvandrilDownloadControl.h"
#include "data_set_check.h"
#include "download_state.h"
#include "http_client.h"
#include "loopback_service.h"
#include "plugin/plugin_fixture.h"

class DownloadTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(service.Start());
    setenv("VARNIX_SERVICE_URL", service.BaseUrl().c_str(), 1);
    // Short, so the failure cases end soon, yet long enough for a loaded sanitizer run, where
    // a loopback reply can wait over a second for the processor.
    http_client_settings().timeout_ms = 3000;
    http_client_settings().poll_ms = 20;
    download_pause_settings().start_ms = 0;
    download_pause_settings().cancel_ms = 0;

    source = root + "source/";
    instrument_spec spec;
    spec.frets = 2;  // the fewest the engine loads: small files
    spec.sample_count = 2000;
    std::string error;
    ASSERT_TRUE(write_instrument(source, spec, &error)) << error;
    service.ServeInstrument(source);

    // The plug-ins' data folder: named by the settings key, empty.
    ASSERT_TRUE(registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path",
                                    root + "instrument"));
    data = root + "instrument/DATA/";
  }
  void TearDown() override {
    plugs.clear();  // joins the workers: every sequence has ended
    service.Stop();
    unsetenv("VARNIX_SERVICE_URL");
    http_client_settings().timeout_ms = 10000;
    http_client_settings().poll_ms = 500;
    download_pause_settings().start_ms = 500;
    download_pause_settings().cancel_ms = 500;
    PluginTest::TearDown();
  }

  varnix* AddPlug() {
    plugs.push_back(Make());
    varnix* p = plugs.back().get();
    EXPECT_NE(p, nullptr);
    if (p) {
      EXPECT_NE(p->worker.download_control.get(), nullptr);
    }
    return p;
  }
  static IvandrilDownloadControl& Panel(varnix* p) { return *p->worker.download_control.get(); }
  static void Click(varnix* p, int x, int y) {
    IMouseMod mod(true);
    Panel(p).OnMouseUp(x, y, &mod);
  }
  static void ClickDownload(varnix* p) { Click(p, 300, 340); }
  static void ClickCancel(varnix* p) { Click(p, 940, 340); }

  static int Status() { return process_download_state().status; }
  static std::string Message() { return static_cast<const char*>(process_download_state().message); }

  // Waits for what the worker threads do; a generous bound only keeps a broken build from
  // hanging the run.
  static bool WaitFor(const std::function<bool()>& done, int seconds = 120) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool Arrived(int k) const {
    return std::filesystem::exists(data + kDataFiles[k].name) &&
           ReadFile(data + kDataFiles[k].name) == ReadFile(source + kDataFiles[k].name);
  }
  bool AnyPartialFile() const {
    if (!std::filesystem::exists(data)) return false;
    for (const auto& e : std::filesystem::directory_iterator(data))
      if (is_partial_file_name(e.path().filename().c_str())) return true;
    return false;
  }

  // The requests of the download sequence, in order (the update check and others left out).
  std::vector<loopback_request> SequenceRequests() const {
    std::vector<loopback_request> out;
    for (const auto& r : service.Requests())
      if (r.path == "/request_product.php" || r.path == "/request_link.php" || r.path.rfind("/files/", 0) == 0)
        out.push_back(r);
    return out;
  }

  // The peak of a few blocks after note on through the plug-in, as a host would call it.
  static double PlayNote(varnix* p, int note) {
    p->SetSampleRate(48000);
    p->Reset();
    p->attack = 0;
    IMidiMsg on(0, 0x90, uint8_t(note), 100);
    double peak = 0;
    {
      critical_section_guard lock(p->mMutex);
      p->ProcessMidiMsg(&on);
    }
    for (int block = 0; block < 20; ++block) {
      std::vector<double> left(64), right(64);
      double* outs[2] = {left.data(), right.data()};
      critical_section_guard lock(p->mMutex);
      p->ProcessDoubleReplacing(nullptr, outs, 64);
      for (double v : left) peak = std::max(peak, std::abs(v));
    }
    IMidiMsg off(0, 0x80, uint8_t(note), 0);
    critical_section_guard lock(p->mMutex);
    p->ProcessMidiMsg(&off);
    return peak;
  }

  loopback_service service;
  std::string source, data;
  std::vector<std::unique_ptr<varnix>> plugs;
};
