// The model memory of the PPMd variant I coder: one block holding the text area (growing upwards) and
// 12-byte units for contexts and symbol lists (contexts from the top down, lists from the bottom up), with
// free lists of 38 block sizes. The layout and the order of reuse decide when the memory runs out, which
// the coded bytes depend on, so both follow the published allocator exactly. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/ppmd/ppmd_model_memory.h"

namespace dorvex::ppmd {

inline constexpr unsigned kUnitSize = 12;
inline constexpr unsigned kIndexCount = 38;

class Heap {
 public:
  explicit Heap(std::uint32_t size);

  // Empties the heap: text at the bottom, no units in use.
  void restart();

  std::uint8_t* at(std::uint32_t ref) const { return base_ + ref; }
  std::uint32_t ref(const void* p) const {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_);
  }

  unsigned units_of(unsigned index) const { return index_units_[index]; }
  unsigned index_of(unsigned units) const { return units_index_[units - 1]; }

  // Each returns null when the memory is exhausted.
  void* alloc_context();
  void* alloc_units(unsigned index);
  // Moves a block to a smaller size class, in place or into a free block of that class.
  void* shrink_units(void* block, unsigned old_units, unsigned new_units);
  void insert_node(void* block, unsigned index);

  // Takes one unit straight from the top of the free area (the order-0 context at a restart).
  void* take_top_unit() { return hi_unit_ -= kUnitSize; }
  // Takes a block straight from the bottom of the free area (the order-0 symbol list at a restart).
  void* take_low_units(unsigned units) {
    void* block = lo_unit_;
    lo_unit_ += units * kUnitSize;
    return block;
  }

  std::uint8_t* text = nullptr;         // next free byte of the text area
  std::uint8_t* units_start = nullptr;  // lowest unit; the text area ends here

 private:
  void* remove_node(unsigned index);
  void split_block(void* block, unsigned old_index, unsigned new_index);
  void glue_free_blocks();
  void* alloc_units_rare(unsigned index);

  std::uint32_t size_;
  std::uint32_t align_offset_;
  ModelMemory memory_;
  std::uint8_t* base_;
  std::uint8_t* lo_unit_ = nullptr;
  std::uint8_t* hi_unit_ = nullptr;
  std::uint32_t glue_count_ = 0;
  std::uint8_t index_units_[kIndexCount];
  std::uint8_t units_index_[128];
  std::uint32_t free_list_[kIndexCount];
};

}  // namespace dorvex::ppmd
