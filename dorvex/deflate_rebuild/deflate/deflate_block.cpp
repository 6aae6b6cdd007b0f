/*
 * Formats token references for diagnostics and expands a dynamic header's code-length runs into
 * the two length lists.
 */
#include "deflate/deflate_block.h"

#include <algorithm>

namespace deflate_rebuild {

std::string DeflateTokenReference::debug_form() const {
  return "DeflateTokenReference { len: " + std::to_string(len) + ", dist: " + std::to_string(dist) + " }";
}

ExpandedCodeLengths expand_code_length_runs(const DynamicHeader& header) {
  std::vector<std::uint8_t> lengths;
  for (const auto& run : header.runs) {
    if (run.code == 0) {
      lengths.push_back(run.value);
    } else {
      // A leading 16 has no previous length and repeats 0.
      const std::uint8_t repeated = run.code == 16 && !lengths.empty() ? lengths.back() : 0;
      lengths.insert(lengths.end(), run.value, repeated);
    }
  }
  // If the runs give fewer than num_literals lengths, all of them go to the literal/length list
  // and the distance list stays empty.
  const auto split = lengths.begin() + std::min<std::size_t>(lengths.size(), header.num_literals);
  return ExpandedCodeLengths{{lengths.begin(), split}, {split, lengths.end()}};
}

}  // namespace deflate_rebuild
