#pragma once
// Opening a link or local file with xdg-open: only http, https and existing local files pass,
// the program is spawned with an argument vector (never a shell). Both the connection test and
// the spawn are replaceable so that tests never open a browser.
#include <functional>
#include <string>
#include <vector>

namespace open_url {
using connected_fn = std::function<bool()>;
using spawn_fn = std::function<bool(const std::vector<std::string>& argv)>;

// http:// or https:// with a host, or an absolute path to an existing regular file; no control
// characters.
bool IsAllowedTarget(const char* target);
// True when some network interface other than loopback is up.
bool SystemIsConnected();
// posix_spawnp of argv[0]; true when the program started.
bool Spawn(const std::vector<std::string>& argv);
}  // namespace open_url
