// Points the whole test run at a trash and a state folder of its own before GLib reads (and caches)
// XDG_DATA_HOME. Tests find them through private_trash_folder() and private_state_home().
#include "support/private_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

#include "fsops/crash_notices.h"
#include "fsops/io_failure.h"
#include "lib/reply.h"

namespace qv::testing {
namespace {

std::filesystem::path& folders_root() {
  static std::filesystem::path path;
  return path;
}

class PrivateFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    // Under the temporary folder, so items made by TempDir share its file system and go to this trash.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-data-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folders_root() = pattern;
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    ::setenv("XDG_STATE_HOME", private_state_home().c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folders_root(), ignored);
  }
};

// GoogleTest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kPrivateFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

// What one test left in the state folder (a journal entry, a kept copy, a notice never taken) would otherwise meet
// the tests after it in the same process.
class FreshStateFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::error_code ignored;
    std::filesystem::remove_all(private_state_home(), ignored);
    told_crash_notices();
    journal_works();
  }
};

// GoogleTest takes ownership of the listener.
[[maybe_unused]] const bool kFreshStateFolder = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateFolder);
  return true;
}();

}  // namespace

std::filesystem::path private_trash_folder() { return folders_root() / "Trash"; }

std::filesystem::path private_state_home() { return folders_root() / "state"; }

std::vector<std::string> journal_entries() {
  std::vector<std::string> found;
  const std::filesystem::path journal = private_state_home() / "com.talvern.quorvastile" / "in-place";
  if (!std::filesystem::exists(journal)) return found;
  for (const auto& entry : std::filesystem::directory_iterator(journal)) found.push_back(entry.path().filename());
  return found;
}

std::vector<std::string> told_crash_notices() {
  std::vector<std::string> lines;
  for (const WaitingNotice& waiting : take_crash_notices()) {
    const CrashNotice& notice = waiting.notice;
    lines.push_back(notice.target + ": " + (notice.failure ? json_text(fs_failure(*notice.failure).json()) : "put back"));
    crash_notice_shown(waiting.id);
  }
  return lines;
}

}  // namespace qv::testing
