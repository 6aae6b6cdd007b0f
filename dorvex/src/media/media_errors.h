// The archive errors of a source file that fails while it is being archived.
#pragma once

#include <filesystem>

#include "dorvex/archive_error.h"
#include "dorvex/io_error.h"

namespace dorvex {

// A failure of write_media_filtered: map_io_error with the path in single quotes as the context, except that a
// source that ended early is a general error "'<path>': file became shorter while it was being archived".
ArchiveError media_error(const std::filesystem::path& path, const IoError& error);

// "Read error on '<path>': <text>", a general error.
ArchiveError read_error_on(const std::filesystem::path& path, const IoError& error);

}  // namespace dorvex
