// The trash folder that the test run uses instead of the user's ($XDG_DATA_HOME/Trash, set before GLib starts).
#pragma once

#include <filesystem>

namespace qv::testing {

std::filesystem::path private_trash_folder();

}  // namespace qv::testing
