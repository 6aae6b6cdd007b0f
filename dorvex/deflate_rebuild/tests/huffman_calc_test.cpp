/*
 * Checks calc_huffman_bit_lengths row by row against exact expected lengths, so each row fixes
 * both the tree shape and the order in which equal counts are paired; each row also carries its
 * bit limit.
 */
#include "deflate/huffman_calc.h"

#include <gtest/gtest.h>

#include <string>

namespace deflate_rebuild {
namespace {

using Lengths = std::vector<std::uint8_t>;

// Joins the counts with spaces so that a failing row names its input.
std::string describe(const std::vector<std::uint16_t>& counts) {
  std::string text;
  for (const auto c : counts) text += std::to_string(c) + " ";
  return text;
}

TEST(HuffmanLengths, MatchTheCompressorsTieBreaks) {
  std::vector<std::uint16_t> fibonacci{1, 1};
  while (fibonacci.size() < 20) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  // Fewer than two used symbols still get two length-1 codes: {5} and {} both give {1, 1}, and a
  // lone symbol at index 2 is paired with index 0.
  const struct {
    std::vector<std::uint16_t> counts;
    int max_bits;
    Lengths lengths;
  } cases[] = {
      {{5}, 15, {1, 1}},
      {{0, 0, 7}, 15, {1, 0, 1}},
      {{0, 0, 0}, 15, {1, 1}},
      {{}, 15, {1, 1}},
      {{1, 1, 1, 1}, 15, {2, 2, 2, 2}},
      {{1, 1, 2, 4}, 15, {3, 3, 2, 1}},
      {{2, 1, 1}, 15, {1, 2, 2}},
      {{1, 1, 1, 1, 1}, 15, {3, 2, 2, 2, 3}},
      {{5, 5, 5, 5, 5, 5}, 15, {3, 3, 2, 3, 2, 3}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 15, {5, 5, 4, 3, 3, 3, 2, 2}},
      // Trailing zero counts add no lengths; inner ones are length 0.
      {{3, 0, 3, 0, 0}, 15, {1, 0, 1}},
      // Tree depths 19, 19, 18, 17, ...: five leaves too deep, three passes of the limiting loop.
      {fibonacci, 15, {15, 15, 15, 15, 15, 15, 15, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calc_huffman_bit_lengths(c.counts, c.max_bits), c.lengths) << describe(c.counts);
  }
}

}  // namespace
}  // namespace deflate_rebuild
