// One hash chain of a replayed match finder: the `head` and `prev` tables of 16-bit stored positions.
//
// A stream position P is stored as P - base (the holder keeps `base`); stored value 0 means "no position",
// so a chain ends where a link is 0. Both tables live in one zero-filled, 64-byte aligned block of 256 KiB.
// A chain belongs to one holder on one thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace deflate_rebuild {

inline constexpr std::uint32_t chain_table_size = 65536;
// A run of insertions that would start at or beyond this stored position first rebases the chain.
inline constexpr std::uint32_t rebase_threshold = 65032;
// How far a rebase moves every stored position down.
inline constexpr std::uint32_t rebase_step = 0x7E00;
// The longest run of positions one insertion may cover.
inline constexpr std::uint32_t max_update_hash_batch = 384;

class HashChain {
 public:
  HashChain();

  std::uint16_t head(std::uint32_t hash) const { return tables_.get()[hash]; }
  std::uint16_t prev(std::uint16_t stored) const { return tables_.get()[chain_table_size + stored]; }

  // Puts `stored` in front of the chain of `hash`.
  void insert(std::uint32_t hash, std::uint16_t stored) {
    std::uint16_t* tables = tables_.get();
    tables[chain_table_size + stored] = tables[hash];
    tables[hash] = stored;
  }

  // Moves every stored position down by rebase_step; positions that would reach 0 or below drop out.
  void rebase();

 private:
  struct FreeBlock {
    void operator()(std::uint16_t* block) const { std::free(block); }
  };
  std::unique_ptr<std::uint16_t, FreeBlock> tables_;
};

// 0 when the first two bytes of `a` and `b` differ, else the index of the first differing byte from index 2
// on, or max_len when the first max_len bytes agree. Requires max_len >= 3 and max_len bytes on both sides.
std::uint32_t match_length(std::uint32_t max_len, const std::uint8_t* a, const std::uint8_t* b);

}  // namespace deflate_rebuild
