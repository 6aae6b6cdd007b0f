// The state folder that the test run uses instead of the user's ($XDG_STATE_HOME, set before any test runs), so
// that the journal of writes in place and its kept copies never touch the user's own.
#pragma once

#include <filesystem>

namespace qv::testing {

// $XDG_STATE_HOME of the run.
std::filesystem::path private_state_home();

}  // namespace qv::testing
