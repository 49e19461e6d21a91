#pragma once
// Points the process at a registry, data folders and service under a scratch root, so that a
// musician's own instrument and the real service stay out of tests and benchmarks.
#include <stdlib.h>

#include <string>

#include "download_state.h"

inline void use_scratch_environment(const std::string& root) {
  setenv("VARNIX_REGISTRY_DIR", (root + "registry").c_str(), 1);
  // The default data folder lies under these.
  setenv("XDG_DATA_HOME", (root + "xdg-data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "xdg-config").c_str(), 1);
  // This port refuses at once.
  setenv("VARNIX_SERVICE_URL", "http://127.0.0.1:9/", 1);
  // Every use starts as the first instance of a process would.
  process_download_state().SetStatus(0);
  process_download_state().first_use = true;
}
