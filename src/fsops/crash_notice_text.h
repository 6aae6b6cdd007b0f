// A crash notice (fsops/crash_notices.h) as the text of the file that keeps it until the page has shown it: a
// letter for its kind, then its fields, each ended by a NUL (paths hold none). Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fsops/fs_error.h"

namespace qv {

struct CrashNotice {
  std::string target;
  // Why the file is not as it was before the crash, or why it was written unprotected; nullopt: put back.
  std::optional<FsError> failure;
};

std::string crash_notice_text(const CrashNotice& notice);
// nullopt for any text that crash_notice_text does not give.
std::optional<CrashNotice> parse_crash_notice(std::string_view text);

}  // namespace qv
