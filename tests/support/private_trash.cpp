// Points the whole test run at a trash of its own before GLib reads (and caches) XDG_DATA_HOME, so no test
// ever touches the user's real trash. Tests find it through private_trash_folder().
#include "support/private_trash.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

namespace qv::testing {
namespace {

std::filesystem::path& data_home() {
  static std::filesystem::path path;
  return path;
}

class PrivateTrash : public ::testing::Environment {
 public:
  void SetUp() override {
    // Under the temporary folder, so items made by TempDir share its file system and go to this trash.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-data-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    data_home() = pattern;
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(data_home(), ignored);
  }
};

// GoogleTest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kPrivateTrash = ::testing::AddGlobalTestEnvironment(new PrivateTrash);

}  // namespace

std::filesystem::path private_trash_folder() { return data_home() / "Trash"; }

}  // namespace qv::testing
