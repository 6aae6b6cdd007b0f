#include "hash_chain.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace deflate_rebuild {
namespace {

constexpr std::size_t block_bytes = 2 * chain_table_size * sizeof(std::uint16_t);
constexpr std::size_t block_alignment = 64;

std::uint16_t lowered(std::uint16_t stored) {
  return static_cast<std::uint16_t>(stored > rebase_step ? stored - rebase_step : 0);
}

}  // namespace

HashChain::HashChain() {
  void* block = std::aligned_alloc(block_alignment, block_bytes);
  if (block == nullptr) throw std::bad_alloc();
  std::memset(block, 0, block_bytes);
  tables_.reset(static_cast<std::uint16_t*>(block));
}

void HashChain::rebase() {
  std::uint16_t* head = tables_.get();
  std::uint16_t* prev = head + chain_table_size;
  std::transform(head, head + chain_table_size, head, lowered);
  // Links of the positions that stay move down with them; the tail keeps stale links, which are rewritten
  // when their positions are inserted, before any walk can reach them.
  for (std::uint32_t s = 0; s + rebase_step < chain_table_size; ++s) prev[s] = lowered(prev[s + rebase_step]);
}

std::uint32_t match_length(std::uint32_t max_len, const std::uint8_t* a, const std::uint8_t* b) {
  if (a[0] != b[0] || a[1] != b[1]) return 0;
  std::uint32_t i = 2;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= max_len; i += 8) {
      std::uint64_t wa = 0;
      std::uint64_t wb = 0;
      std::memcpy(&wa, a + i, 8);
      std::memcpy(&wb, b + i, 8);
      if (wa != wb) return i + static_cast<std::uint32_t>(std::countr_zero(wa ^ wb)) / 8;
    }
  }
  while (i < max_len && a[i] == b[i]) ++i;
  return i;
}

}  // namespace deflate_rebuild
