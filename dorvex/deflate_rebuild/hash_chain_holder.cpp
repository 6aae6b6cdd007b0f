/*
 * Renders a MatchResult as text for diagnostics; a kind outside the three listed falls out of the
 * switch and prints as NoMoreMatchesFound.
 */
#include "hash_chain_holder.h"

namespace deflate_rebuild {

std::string MatchResult::debug_form() const {
  switch (kind) {
    case Kind::Success:
      return "Success(" + reference.debug_form() + ")";
    case Kind::NoInput:
      return "NoInput";
    case Kind::NoMoreMatchesFound:
      break;
  }
  return "NoMoreMatchesFound";
}

}  // namespace deflate_rebuild
