// The user folders that the test run uses instead of the user's, set before GLib starts or any test runs: the
// trash ($XDG_DATA_HOME/Trash) and the state folder ($XDG_STATE_HOME, which holds the journal of writes in place
// and its kept copies), so no test ever touches the user's own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

std::filesystem::path private_trash_folder();
// $XDG_STATE_HOME of the run.
std::filesystem::path private_state_home();
// The names of the entries in the run's journal of writes in place.
std::vector<std::string> journal_entries();

}  // namespace qv::testing
