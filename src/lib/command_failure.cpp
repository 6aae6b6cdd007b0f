#include "lib/command_failure.h"

#include "drives/drive_error.h"
#include "fsops/io_error_text.h"
#include "lib/archive_error_message.h"
#include "lib/command_error.h"

namespace qv {

std::optional<std::string> command_failure_text(const std::exception& error) {
  if (const auto* own = dynamic_cast<const CommandError*>(&error)) return own->message();
  if (const auto* location = dynamic_cast<const DriveError*>(&error)) return location->message();
  if (const auto* file = dynamic_cast<const FsError*>(&error)) return fs_error_text(*file);
  if (const auto* archive = dynamic_cast<const dorvex::ArchiveError*>(&error)) return archive_error_message(*archive);
  return std::nullopt;
}

}  // namespace qv
