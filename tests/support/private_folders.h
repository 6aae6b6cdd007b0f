// The user folders that the test run uses instead of the user's, set before GLib starts or any test runs: the
// trash ($XDG_DATA_HOME/Trash) and the state folder ($XDG_STATE_HOME, which holds the journal of writes in place
// and its kept copies), so no test ever touches the user's own.
#pragma once

#include <filesystem>

namespace qv::testing {

std::filesystem::path private_trash_folder();
// $XDG_STATE_HOME of the run.
std::filesystem::path private_state_home();

}  // namespace qv::testing
