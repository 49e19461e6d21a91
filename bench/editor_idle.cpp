// What an open editor costs its thread while nobody touches it: the bare editor, and the same
// with the consent panel, the download panel ("data missing") or both (first use) shown,
// measured one after the other in the same run at the editor's 25 ticks a second. Under a display (xvfb-run) the
// editor runs in its X11 window and the figures include showing the redrawn pixels; without
// one it runs headless.
//
//   varnix-editor-idle [seconds per case, default 5]
//
// Prints per case: the editor thread's CPU in percent of a core, the pixels redrawn per tick,
// and the CPU ratio to the bare editor.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "IGraphics.h"
#include "bench_scratch.h"
#include "varnix.h"
#include "x11_editor_window.h"

namespace {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct figures {
  double cpu_percent = 0;
  double pixels_per_tick = 0;
};

figures measure(bool with_data, bool with_consent, double seconds, Display* display) {
  scratch_setup setup(with_data, with_consent);
  std::unique_ptr<varnix> plug(MakePlug(varnix_instance_info()));
  figures f;
  IGraphics* gui = plug ? plug->GetGUI() : nullptr;
  if (!gui) return f;
  Window parent = 0;
  std::unique_ptr<x11_editor_window> window;
  if (display) {
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(gui->Width()),
                                 static_cast<unsigned>(gui->Height()), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    window = std::make_unique<x11_editor_window>(gui);
    if (!window->Open(parent)) window.reset();
  }
  if (!window) gui->PaintAll();

  // One tick as the window's timer runs it; the region drawn is counted before the window
  // shows it (the window's own timer pass then finds nothing more to draw).
  const auto period = std::chrono::milliseconds(1000 / gui->FPS());
  auto run = [&](double span, double* pixels) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    long ticks = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(span)) {
      if (window) window->ProcessEvents();
      const IRECT r = gui->OnTimer();
      if (pixels) *pixels += static_cast<double>(r.W()) * r.H();
      if (window)
        window->Paint();
      else
        gui->TakeInvalidRegion();
      ++ticks;
      next += period;
      std::this_thread::sleep_until(next);
    }
    return ticks;
  };
  run(1.0, nullptr);  // the instrument loads, the worker starts

  double pixels = 0;
  const auto wall0 = std::chrono::steady_clock::now();
  const double cpu0 = thread_cpu_seconds();
  const long ticks = run(seconds, &pixels);
  const double cpu = thread_cpu_seconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  f.cpu_percent = 100.0 * cpu / wall;
  f.pixels_per_tick = ticks ? pixels / static_cast<double>(ticks) : 0;
  window.reset();
  plug.reset();
  if (parent) XDestroyWindow(display, parent);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  const char* name = getenv("DISPLAY");
  Display* display = (name && *name) ? XOpenDisplay(nullptr) : nullptr;
  std::printf("editor thread, %s, %.0f s per case\n", display ? "X11 window" : "headless", seconds);
  const figures bare = measure(true, true, seconds, display);
  const figures consent = measure(true, false, seconds, display);
  const figures missing = measure(false, true, seconds, display);
  const figures first_use = measure(false, false, seconds, display);
  auto line = [&](const char* what, const figures& f) {
    std::printf("%-28s %6.2f %% of a core  %10.0f px/tick  ratio %5.2f\n", what, f.cpu_percent, f.pixels_per_tick,
                bare.cpu_percent > 0 ? f.cpu_percent / bare.cpu_percent : 0.0);
  };
  line("idle editor", bare);
  line("consent panel shown", consent);
  line("download panel shown", missing);
  line("both (first use)", first_use);
  if (display) XCloseDisplay(display);
  return 0;
}
