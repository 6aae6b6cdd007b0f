/*
 * Writes the text to standard output and flushes so it shows at once.
 */
#include "chain_diagnostics.h"

#include <cstdio>

namespace deflate_rebuild {

void write_to_standard_output(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace deflate_rebuild
