/*
 * Makes a unique temporary root with mkdtemp and points the scratch environment at it. It records
 * the instrument path in the current user's settings and creates the DATA folder beneath it. The
 * destructor deletes the root.
 */
#pragma once
// A registry and data folder of a bench case's own, with or without the instrument and the
// telemetry consent, removed at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "instrument_writer.h"
#include "plugin/scratch_environment.h"
#include "registry.h"

class scratch_setup {
 public:
  scratch_setup(bool with_data, bool with_consent) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnix-bench-XXXXXX").string();
    // When mkdtemp fails, root stays empty, nothing is set up, and the destructor removes nothing.
    if (!mkdtemp(tmpl.data())) return;
    // The trailing slash lets the names appended below land inside the root.
    root = tmpl + "/";
    use_scratch_environment(root);
    const std::string base = root + "instrument", data = base + "/DATA/";
    registry_set_string(registry_hive::current_user, "SOFTWARE\\ZORBIL TANQ\\varnix\\settings", "Path", base);
    std::filesystem::create_directories(data);
    if (with_data) {
      instrument_spec spec;
      spec.frets = 3;
      spec.sample_count = 2000;
      write_instrument(data, spec);
    }
    if (with_consent) std::ofstream(data + "telemetry_full_accepted.ZorbilTanqData") << "consent";
  }
  ~scratch_setup() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
  scratch_setup(const scratch_setup&) = delete;
  scratch_setup& operator=(const scratch_setup&) = delete;

 private:
  std::string root;
};
