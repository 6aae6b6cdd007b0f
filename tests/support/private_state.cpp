/*
 * Gives the test run a state folder of its own: a GoogleTest global environment makes a fresh
 * folder under the temporary folder, points XDG_STATE_HOME at it before any test runs, and removes
 * it after the run.
 */
#include "support/private_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

namespace qv::testing {
namespace {

std::filesystem::path& state_home() {
  static std::filesystem::path path;
  return path;
}

class PrivateState : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-state-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    state_home() = pattern;
    ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(state_home(), ignored);
  }
};

// GoogleTest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kPrivateState = ::testing::AddGlobalTestEnvironment(new PrivateState);

}  // namespace

// Empty until the environment's SetUp has run.
std::filesystem::path private_state_home() { return state_home(); }

}  // namespace qv::testing
