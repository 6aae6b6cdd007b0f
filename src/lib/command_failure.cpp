/*
 * Maps a caught exception to the page's failure by testing its dynamic type in a fixed order, and
 * gives nullopt for any type none of these matches.
 */
#include "lib/command_failure.h"

#include "fsops/io_failure.h"
#include "lib/archive_failure.h"

namespace qv {

std::optional<Failure> command_failure(const std::exception& error) {
  if (const auto* failed = dynamic_cast<const FailureError*>(&error)) return failed->failure();
  if (const auto* file = dynamic_cast<const FsError*>(&error)) return fs_failure(*file);
  if (const auto* archive = dynamic_cast<const dorvex::ArchiveError*>(&error)) return archive_failure(*archive);
  return std::nullopt;
}

}  // namespace qv
