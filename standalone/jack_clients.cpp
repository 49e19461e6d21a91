// Counts libjack's clean-ups of the clients of a server that went away.
#include "jack_clients.h"

#include <jack/jack.h>

#include <atomic>
#include <cstring>

#include "cancel_hold.h"

void (*jack_step_seam)(const char*) = nullptr;

namespace {

// What libjack says, on the opening thread, just before it frees the clients.
constexpr const char* kCleanupMessage = "Jack server was closed but clients are still allocated";

std::atomic<unsigned> cleanups{0};
std::atomic<int> quiet_depth{0};
// The message function that was set before the watch: libjack's default or RtAudio's silent one.
std::atomic<void (*)(const char*)> shown_by{nullptr};

void on_jack_error(const char* message) {
  if (message && std::strncmp(message, kCleanupMessage, std::strlen(kCleanupMessage)) == 0) cleanups.fetch_add(1);
  if (quiet_depth.load() > 0) return;
  if (void (*show)(const char*) = shown_by.load()) show(message);
}

// libjack calls it on any thread, its clients' threads too, which a close cancels.
constexpr void (*watch)(const char*) = &holding_cancel<&on_jack_error>::Call;

}  // namespace

void WatchJackCleanups() {
  void (*current)(const char*) = jack_error_callback;
  if (current == watch) return;
  shown_by.store(current);
  jack_set_error_function(watch);
}

unsigned JackCleanups() { return cleanups.load(); }

quiet_jack_messages::quiet_jack_messages() {
  quiet_depth.fetch_add(1);
  jack_set_info_function([](const char*) {});
}

quiet_jack_messages::~quiet_jack_messages() {
  if (quiet_depth.fetch_sub(1) == 1) jack_set_info_function(nullptr);
}
