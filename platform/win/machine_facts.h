#pragma once
// The machine facts of the usage statistics, read from the running system. Each operation
// returns false, leaving its output alone, when the fact cannot be read.
#include <cstdint>
#include <string>
#include <vector>

class machine_facts {
 public:
  virtual ~machine_facts() = default;
  // "Linux <release>" from uname.
  virtual bool OSVersion(std::string& text) = 0;
  // Names of the sound cards the system lists for output.
  virtual bool OutputDevices(std::vector<std::string>& names) = 0;
  // Clock of the first processor, whole megahertz.
  virtual bool CPUClockMHz(uint64_t& mhz) = 0;
  // Installed memory in kilobytes.
  virtual bool MemoryKB(uint64_t& kb) = 0;
  // Size in bytes of the first disk.
  virtual bool DiskBytes(uint64_t& bytes) = 0;
};

// Reads /proc, /sys and uname; the files' root can be moved for tests.
class system_machine_facts : public machine_facts {
 public:
  explicit system_machine_facts(std::string root = "") : root(std::move(root)) {}
  bool OSVersion(std::string& text) override;
  bool OutputDevices(std::vector<std::string>& names) override;
  bool CPUClockMHz(uint64_t& mhz) override;
  bool MemoryKB(uint64_t& kb) override;
  bool DiskBytes(uint64_t& bytes) override;

 private:
  std::string root;
};

// The process's reader of the real system.
machine_facts& process_machine_facts();
