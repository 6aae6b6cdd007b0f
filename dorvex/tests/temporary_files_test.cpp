#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/dead_temporaries.h"
#include "base/file_system.h"
#include "base/process_start.h"
#include "base/temporary_name.h"
#include "support/scratch_dir.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// The temporary file name of `name` for an owner of our making, on this machine unless another `host` is given.
std::string owned_by(const std::string& name, pid_t pid, std::uint64_t start, const std::string& tag,
                     std::uint32_t host = this_process().host) {
  return "." + name + ".tbrx-part-" + hex(host) + "-" + hex(static_cast<std::uint64_t>(pid)) + "-" + hex(start) +
         "-" + tag;
}

// A pid that no process has: that of a child that has ended and been reaped.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryNames, AreHiddenAndNameTheirOwner) {
  const TemporaryOwner& self = this_process();
  ASSERT_EQ(self.pid, ::getpid());
  ASSERT_EQ(process_start(self.pid).state, ProcessStart::State::running);
  EXPECT_EQ(self.start_ticks, process_start(self.pid).ticks);
  EXPECT_NE(self.start_ticks, 0u);

  EXPECT_NE(self.host, 0u);
  const std::string suffix =
      ".tbrx-part-" + hex(self.host) + "-" + hex(static_cast<std::uint64_t>(self.pid)) + "-" + hex(self.start_ticks);
  EXPECT_EQ(temporary_path("/d/big.bin", "t1"), "/d/.big.bin" + suffix + "-t1");
  EXPECT_EQ(temporary_path("a.dvx", "a0"), ".a.dvx" + suffix + "-a0");
  EXPECT_EQ(temporary_path("/mnt/usb/", "x"), "/mnt/usb/" + suffix + "-x");  // a drive root has no name

  for (const std::string& path : {std::string("/d/big.bin"), std::string("/mnt/usb/")}) {
    const std::string name = fs::path(temporary_path(path, "t1")).filename().string();
    const auto owner = temporary_owner(name);
    ASSERT_TRUE(owner) << name;
    EXPECT_EQ(owner->host, self.host);
    EXPECT_EQ(owner->pid, self.pid);
    EXPECT_EQ(owner->start_ticks, self.start_ticks);
  }

  // Too long a name is cut at a character, still hidden and still ours.
  const std::string long_name = std::string(250, 'n') + "\xC3\xA9";
  const std::string cut = temporary_path(long_name, "c1f");
  EXPECT_LE(cut.size(), kLongestName);
  EXPECT_EQ(cut[0], '.');
  EXPECT_TRUE(temporary_owner(cut));
  EXPECT_NE(cut, temporary_path(std::string(250, 'n') + "\xC3\xA8", "c1f"));
}

TEST(TemporaryNames, OtherNamesAreNotOurs) {
  for (const std::string name :
       {"big.bin.tbrx-part-c41fd1", "a.dvx.tmp", ".dvx-part-0", "x.tbrx-part-9-1-2-a", ".x.tbrx-part-9-1-2-",
        ".x.tbrx-part-9-1-2-a-b", ".x.tbrx-part-9-zz-2-a", ".x.tbrx-part-9-0-2-a", ".x.tbrx-part-1-2-a",
        ".x.tbrx-part-9-12", ".x.tbrx-part-9-1--a", ".x.tbrx-part-9-80000000-2-a", ".x.tbrx-part-100000000-1-2-a"}) {
    EXPECT_FALSE(temporary_owner(name)) << name;
  }
  const auto found = temporary_owner(".x.tbrx-part-9-1-2-b.tbrx-part-c0ffee-1f-2a-T9");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host, 0xc0ffeeu);
  EXPECT_EQ(found->pid, 0x1f);
  EXPECT_EQ(found->start_ticks, 0x2au);
}

TEST(DeadTemporaries, GoWhileThoseOfRunningProcessesAndOtherFilesStay) {
  const ScratchDir dir;
  const TemporaryOwner& self = this_process();
  const pid_t parent = ::getppid();
  const std::vector<std::string> dead = {
      owned_by("big.bin", ended_process(), 12345, "c1"),
      // this process's pid, from a process that ran before it: the pid was used again
      owned_by("a.dvx", self.pid, self.start_ticks - 1, "a0"),
  };
  const std::vector<std::string> kept = {
      fs::path(temporary_path((dir.path() / "mine.txt").string(), "w1")).filename().string(),
      owned_by("theirs.txt", parent, process_start(parent).ticks, "w1"),
      // another machine's process writing into a shared folder: its pid says nothing here
      owned_by("shared.bin", ended_process(), 12345, "c1", this_process().host ^ 1),
      "big.bin.tbrx-part-c41fd1",  // no owner to tell: it may be the user's
      "a.dvx.tmp",
      "x.tbrx-part-1-2-a",
  };
  for (const std::string& name : dead) dir.write(name, "leftover");
  for (const std::string& name : kept) dir.write(name, "kept");
  // Only regular files are removed.
  const std::string fifo = owned_by("pipe", ended_process(), 1, "c2");
  const std::string link = owned_by("link", ended_process(), 1, "c3");
  ASSERT_EQ(::mkfifo((dir.path() / fifo).c_str(), 0600), 0);
  fs::create_symlink(dir.path() / "mine.txt", dir.path() / link);

  remove_dead_temporaries_beside(system_file_system(), (dir.path() / "new.bin").string());
  std::vector<std::string> expected = kept;
  expected.push_back(fifo);
  expected.push_back(link);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);

  // The folder was looked at just now: the next writes into it cost no look.
  const std::string later = owned_by("later.bin", ended_process(), 7, "c4");
  dir.write(later, "leftover");
  remove_dead_temporaries_beside(system_file_system(), (dir.path() / "new.bin").string());
  EXPECT_TRUE(fs::exists(dir.path() / later));
  // Another folder is looked at on its own.
  const ScratchDir other;
  other.write(later, "leftover");
  const int folder = ::open(other.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  remove_dead_temporaries(system_file_system(), folder, other.path().string());
  ::close(folder);
  EXPECT_FALSE(fs::exists(other.path() / later));
}

}  // namespace
}  // namespace dorvex
