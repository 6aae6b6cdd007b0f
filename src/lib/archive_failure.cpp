#include "lib/archive_failure.h"

namespace qv {
namespace {

Failure with_text(FailureKind kind, std::string text) {
  Json parameters = Json::object();
  parameters["text"] = std::move(text);
  return Failure(kind, std::move(parameters));
}

}  // namespace

Failure archive_failure(const dorvex::ArchiveError& error) {
  using enum dorvex::ArchiveErrorKind;
  std::string message = error.message();
  switch (error.kind()) {
    case cancelled: return Failure(FailureKind::cancelled);
    case password_needed: return with_text(FailureKind::password_needed, std::move(message));
    case wrong_password: return with_text(FailureKind::wrong_password, std::move(message));
    case nothing_matched: return Failure(FailureKind::nothing_matched);
    case damaged_after_password: return Failure(FailureKind::archive_damaged);
    case general:
    case damaged: break;
  }
  while (!message.empty() && message.back() == '.') message.pop_back();
  message += ".";
  return error.kind() == general ? with_text(FailureKind::archive_failed, std::move(message)) : Failure::other(std::move(message));
}

}  // namespace qv
