// The request headers of a libsoup message as the bridge takes them: names in lower case.
#pragma once

#include <libsoup/soup.h>

#include <string>

#include "lib/command_call.h"

namespace qv {

inline Headers lower_case_headers(SoupMessageHeaders* list) {
  Headers headers;
  if (list == nullptr) return headers;
  soup_message_headers_foreach(
      list,
      [](const char* name, const char* value, gpointer out) {
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        (*static_cast<Headers*>(out))[lower] = value;
      },
      &headers);
  return headers;
}

}  // namespace qv
