// The text the page receives when a command fails in a way some layer foresaw.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace qv {

// The command's own CommandError and a location's DriveError (both TextError), a file operation's FsError
// (fs_error_text) and the archiver's ArchiveError (archive_error_message) each give their text; any other
// exception is a fault of the program, and nullopt.
std::optional<std::string> command_failure_text(const std::exception& error);

}  // namespace qv
