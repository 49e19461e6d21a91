#pragma once
// A host that names itself, with its own process lock and an audio thread that runs blocks under
// that lock while the test drives the user-interface side: what the tests of the editor's right
// press and of a host closing the editor share.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst3_editor_host.h"
#include "vst3_fixture.h"

namespace vst3_test {

inline constexpr ParamID kVolume = 1;             // "Volume Control": the 32 x 32 knob at 849, 215
inline constexpr int kVolumeX = 865, kVolumeY = 231;  // its centre

inline int restarts_with(const std::vector<callback_record>& log, int32 flag) {
  int n = 0;
  for (const callback_record& r : log) n += r.kind == callback_record::restart && (r.flags & flag);
  return n;
}

// The host's audio thread: blocks under the host's process lock, one after another, until it
// is stopped. It keeps the peak of each recent block.
class audio_thread {
 public:
  static constexpr int kBlockFrames = 128;
  audio_thread(IAudioProcessor* processor, host_process_lock& lock) {
    thread = std::thread([this, processor, &lock] {
      process_buffers out(kSample32, 2, 48000);
      for (int b = 0; !stop; ++b) {
        {
          std::lock_guard<host_process_lock> g(lock);
          out.Process(processor, kBlockFrames);
        }
        double peak = 0;
        for (size_t i = out.Frames() - kBlockFrames; i < out.Frames(); ++i)
          peak = std::max(peak, std::abs(out.Channel(0)[i]));
        peaks[static_cast<size_t>(b) % kKept].store(peak);
        ++blocks;
        if (b % 64 == 0) out = process_buffers(kSample32, 2, 48000);  // keeps the history short
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~audio_thread() {
    stop = true;
    thread.join();
  }
  // Waits until the thread has run n more blocks; false when it does not get there.
  bool RunsOn(int n = 2) {
    const int target = blocks.load() + n;
    for (int i = 0; i < 10000 && blocks.load() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return blocks.load() >= target;
  }
  // The first block from block `from` on whose peak is below `quiet`, counted from `from`;
  // -1 when none comes within `within` blocks.
  int QuietAfter(int from, double quiet, int within) {
    if (!RunsOn(from + within - blocks.load())) return -1;
    for (int b = from; b < from + within; ++b)
      if (peaks[static_cast<size_t>(b) % kKept].load() < quiet) return b - from;
    return -1;
  }
  // The peak of the newest block.
  double Peak() const { return peaks[static_cast<size_t>(blocks.load() + kKept - 1) % kKept].load(); }
  std::atomic<int> blocks{0};

 private:
  static constexpr size_t kKept = 4096;
  std::atomic<double> peaks[kKept] = {};
  std::atomic<bool> stop{false};
  std::thread thread;
};

// Turns the editor's run loop until done() holds, for 5 s at most.
inline void pump(editor_host& editor, const std::function<bool()>& done) {
  for (int round = 0; round < 50; ++round) {
    editor.Turn();
    if (done()) return;
    editor.WaitForEvents(100);
  }
}

class Vst3HostNames : public Vst3Plugin {
 protected:
  // A new instance, initialised by a host of this name whose handler answers as set; what the
  // initialisation posted has reached the host and is forgotten.
  void OpenNamed(instance& p, std::u16string name, bool context_menus = false, bool menus_refused = false) {
    host = IPtr<host_application>(new host_application, false);
    host->name = std::move(name);
    handler = IPtr<component_handler>(new component_handler, false);
    handler->context_menus = context_menus;
    handler->menus_refused = menus_refused;
    handler->host_lock = &host_lock;
    ASSERT_TRUE(Open(p));
    p.controller->getParameterCount();  // a call on this thread: the posts reach the host at its end
    handler->ClearLog();
  }

  // setupProcessing under the host's lock, as hosts call it.
  void LockedSetup(instance& p) {
    std::lock_guard<host_process_lock> g(host_lock);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000};
    EXPECT_EQ(p.processor->setupProcessing(setup), kResultOk);
  }

  // The editor's first turns run and what they delivered forgotten, ready for the user's press;
  // returns Volume's value then.
  double ReadyForAPress(instance& p, editor_host& editor) {
    pump(editor, [] { return true; });
    const double volume = p.controller->getParamNormalized(kVolume);
    handler->ClearLog();
    return volume;
  }

  host_process_lock host_lock;
};

}  // namespace vst3_test
