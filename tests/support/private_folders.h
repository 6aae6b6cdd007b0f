// The user folders that the test run uses instead of the user's, set before GLib starts or any test runs: the
// trash ($XDG_DATA_HOME/Trash) and the state folder ($XDG_STATE_HOME, which holds the journal of writes in place,
// its kept copies and the crash notices), so no test ever touches the user's own. Each test starts with the state
// folder empty and no crash notice waiting, whatever the tests before it left.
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

// What the page hears of the crash notices waiting now (fsops/crash_notices.h), one line per file: its path, then
// the failure it is told (as JSON) or "put back"; each is then shown, so that it goes.
std::vector<std::string> told_crash_notices();

}  // namespace qv::testing
