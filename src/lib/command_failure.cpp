#include "lib/command_failure.h"

#include "common/text_error.h"
#include "fsops/io_error_text.h"
#include "lib/archive_error_message.h"

namespace qv {

std::optional<std::string> command_failure_text(const std::exception& error) {
  if (const auto* text = dynamic_cast<const TextError*>(&error)) return text->message();
  if (const auto* file = dynamic_cast<const FsError*>(&error)) return fs_error_text(*file);
  if (const auto* archive = dynamic_cast<const dorvex::ArchiveError*>(&error)) return archive_error_message(*archive);
  return std::nullopt;
}

}  // namespace qv
