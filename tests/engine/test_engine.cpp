/*
 * Implements the test helpers. temp_folder creates a unique directory and removes it recursively
 * when destroyed. instrument_folder writes a spec into such a folder or throws. small_spec and
 * data_file build specs and paths. open_watch counts inotify open events in a folder.
 */
#include "test_engine.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

temp_folder::temp_folder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so tmpl becomes the created path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir = tmpl + "/";
}

temp_folder::~temp_folder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(dir, ec);
}

instrument_folder::instrument_folder(const instrument_spec& spec) {
  std::string error;
  // The base temp_folder is constructed first, so path() already names the fresh folder.
  if (!write_instrument(path(), spec, &error)) throw std::runtime_error("write_instrument: " + error);
}

instrument_spec small_spec(int frets, int samples) {
  instrument_spec spec;
  spec.frets = frets;
  spec.sample_count = samples;
  spec.kind = instrument_spec::content::ramp;
  return spec;
}

std::string data_file(const std::string& folder, int n) {
  return folder + "Instrument." + std::to_string(n) + ".ZorbilTanqData";
}

open_watch::open_watch(const std::string& folder) {
  // Non-blocking, so Opens can drain the queue without waiting.
  fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_OPEN) < 0) throw std::runtime_error("inotify failed");
}

open_watch::~open_watch() {
  if (fd >= 0) close(fd);
}

int open_watch::Opens() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // An empty queue makes read fail with n < 0, which ends the drain; count keeps growing across
    // calls.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n;) {
      auto* e = reinterpret_cast<inotify_event*>(buf + i);
      if (e->mask & IN_OPEN) ++count;
      // Each event is followed by len bytes of file name.
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return count;
}
