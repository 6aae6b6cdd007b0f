// Names between the core and the page, through the archiver's escape (util/name_escape.h): the core escapes the
// names and paths it answers with and unescapes those it is given. The page shows escape characters as U+FFFD
// and hands names back as it got them.
#pragma once

#include "base/name_escape.h"

namespace qv {

using dorvex::escape_name;
using dorvex::unescape_name;

}  // namespace qv
