// Replacing a file the user owns: what the replacement may and may not do to it and beside it.
#include "user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ini_file_fixture.h"

namespace {

namespace fs = std::filesystem;

class UserFile : public IniFileFixture {
 protected:
  UserFile() : IniFileFixture("settings.ini") {}
  void TearDown() override {
    set_user_file_hook(nullptr);
    IniFileFixture::TearDown();
  }
};

// The mode the temporary had once its text was in, -1 when the hook did not run.
int temporary_mode = -1;
void record_temporary_mode(const char* temporary) {
  struct stat st;
  temporary_mode = stat(temporary, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST_F(UserFile, TheTemporaryIsNeverMoreReadableThanTheFile) {
  set_user_file_hook(record_temporary_mode);
  const mode_t old_umask = umask(022);
  struct row {
    const char* name;
    int file_mode;  // -1: no file yet
    int temporary_at_most, final_mode;
  } rows[] = {
      {"a private file", 0600, 0600, 0600},
      {"a file for its group", 0640, 0600, 0640},
      {"a file for all", 0644, 0600, 0644},
      {"a write-only file", 0200, 0200, 0200},
      {"a new file takes the umask's mode", -1, 0644, 0644},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(path);
    if (r.file_mode >= 0) {
      Write("old\n");
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(r.file_mode)), 0);
    }
    temporary_mode = -1;
    std::string error;
    ASSERT_TRUE(replace_user_file(path, "new\n", &error)) << error;
    ASSERT_NE(temporary_mode, -1);
    EXPECT_EQ(temporary_mode & ~r.temporary_at_most, 0) << std::oct << temporary_mode;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<int>(st.st_mode & 07777), r.final_mode) << std::oct << st.st_mode;
    chmod(path.c_str(), 0600);
    EXPECT_EQ(Read(), "new\n");
  }
  umask(old_umask);
}

// A process that has ended, for a temporary whose writer is gone.
pid_t ended_process() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TEST_F(UserFile, TemporariesOfAWriterThatDiedAreRemoved) {
  Write("old\n");
  const std::string dead = path + ".tmp-" + std::to_string(ended_process()) + "-3";
  struct row {
    const char* name;
    std::string file;
    bool removed;
  } rows[] = {
      {"ours, its writer gone", dead, true},
      {"ours, its writer alive", path + ".tmp-" + std::to_string(getppid()) + "-0", false},
      // Not one this process is writing: a dead run's in a PID namespace, where every run has
      // the same pid.
      {"ours, bearing this process's pid", path + ".tmp-" + std::to_string(getpid()) + "-7", true},
      {"not our naming", path + ".tmp-" + std::to_string(ended_process()) + "-3x", false},
      {"another file's", dir + "/other.ini.tmp-" + std::to_string(ended_process()) + "-0", false},
  };
  for (const row& r : rows) std::ofstream(r.file) << "half a file";
  std::string error;
  ASSERT_TRUE(replace_user_file(path, "new\n", &error)) << error;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(fs::exists(r.file), !r.removed);
  }
  EXPECT_EQ(Read(), "new\n");
}

// The temporaries of a write, as the hook sees them.
std::vector<std::string> temporaries_seen;
void record_temporary(const char* temporary) { temporaries_seen.push_back(temporary); }

TEST_F(UserFile, ALeftoverBearingOurOwnPidNeverStopsAWrite) {
  Write("old\n");
  set_user_file_hook(record_temporary);
  // The name the next write takes: a dead run of this pid left one there.
  auto next_name = [&] {
    temporaries_seen.clear();
    std::string error;
    EXPECT_TRUE(replace_user_file(path, "old\n", &error)) << error;
    EXPECT_EQ(temporaries_seen.size(), 1u);
    const std::string last = temporaries_seen.empty() ? path + ".tmp-0-0" : temporaries_seen.back();
    const size_t dash = last.rfind('-');
    return last.substr(0, dash + 1) + std::to_string(std::stoul(last.substr(dash + 1)) + 1);
  };
  struct row {
    const char* name;
    void (*make)(const std::string& leftover);
    bool removed;
  } rows[] = {
      {"a file of ours", [](const std::string& f) { std::ofstream(f) << "half a file"; }, true},
      {"a folder", [](const std::string& f) { fs::create_directory(f); }, false},
      {"another user's file",
       [](const std::string& f) {
         std::ofstream(f) << "theirs";
         if (chown(f.c_str(), 65534, 65534) != 0) fs::remove(f);  // not root: nothing to pass over
       },
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string leftover = next_name();
    ASSERT_EQ(leftover.rfind(path + ".tmp-" + std::to_string(getpid()) + "-", 0), 0u) << leftover;
    r.make(leftover);
    const bool made = fs::exists(leftover);
    temporaries_seen.clear();
    std::string error;
    EXPECT_TRUE(replace_user_file(path, std::string(r.name) + "\n", &error)) << error;
    EXPECT_EQ(Read(), std::string(r.name) + "\n");
    EXPECT_EQ(fs::exists(leftover), made && !r.removed);
    fs::remove(leftover);
  }
}

// A write from inside another (the hook runs while the outer temporary is written) stands for
// another thread's write at that moment: neither takes the other's temporary.
void write_inside(const char*) {
  set_user_file_hook(nullptr);
  std::string error;
  EXPECT_TRUE(replace_user_file(temporaries_seen.front(), "inner\n", &error)) << error;
}

TEST_F(UserFile, ATemporaryThisProcessIsWritingIsNeverTakenForALeftover) {
  Write("old\n");
  temporaries_seen = {path};
  set_user_file_hook(write_inside);
  std::string error;
  EXPECT_TRUE(replace_user_file(path, "outer\n", &error)) << error;
  EXPECT_EQ(Read(), "outer\n");

  // Threads writing the same file at once: every write lands whole and nothing is left.
  set_user_file_hook(nullptr);
  constexpr int kThreads = 4, kWrites = 25;
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        std::string why;
        if (!replace_user_file(path, "writer " + std::to_string(t) + "\n", &why)) {
          ++failed;
          ADD_FAILURE() << why;
        }
      }
    });
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(Read().rfind("writer ", 0), 0u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(UserFile, ALoopOfLinksOrAHardLinkedFileIsLeftAlone) {
  const std::string other = dir + "/other.ini";
  struct row {
    const char* name;
    void (*make)(const std::string& path, const std::string& other);
    const char* reason;
    int entries;  // in the folder, before and after
  } rows[] = {
      {"a link to itself", [](const std::string& p, const std::string&) { fs::create_symlink("settings.ini", p); },
       "symbolic links", 1},
      {"two links to each other",
       [](const std::string& p, const std::string& o) {
         fs::create_symlink("other.ini", p);
         fs::create_symlink("settings.ini", o);
       },
       "symbolic links", 2},
      {"a file with a second name",
       [](const std::string& p, const std::string& o) {
         std::ofstream(p) << "old\n";
         fs::create_hard_link(p, o);
       },
       "hard links", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    r.make(path, other);
    std::string error;
    EXPECT_FALSE(replace_user_file(path, "new\n", &error));
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    // Nothing changed and no temporary is left.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, r.entries);
    if (std::string(r.reason) == "hard links") {
      EXPECT_EQ(fs::hard_link_count(path), 2u);
      EXPECT_EQ(Read(), "old\n");
    } else {
      EXPECT_TRUE(fs::is_symlink(path));
    }
  }
}

}  // namespace
