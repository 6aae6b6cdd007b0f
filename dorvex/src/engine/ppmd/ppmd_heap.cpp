/*
 * Suballocator for the PPMd model inside one zeroed block. 12-byte units come from a gap between
 * lo_unit_, which moves up, and hi_unit_, which moves down, or from 38 free lists indexed by size
 * class. alloc_units_rare splits larger free blocks, now and then merges neighbouring free blocks
 * in glue_free_blocks, and as a last resort takes units from just below units_start, shrinking the
 * text area. References are 32-bit offsets from base_; every block lies above base_, so 0 serves
 * as "none".
 */
#include "engine/ppmd/ppmd_heap.h"

namespace dorvex::ppmd {
namespace {

// A free block begins with these three words; live units never begin with the empty stamp.
constexpr std::uint32_t kEmptyStamp = 0xFFFFFFFF;
constexpr unsigned kStampOffset = 0;
constexpr unsigned kNextOffset = 4;
constexpr unsigned kUnitsOffset = 8;

std::uint32_t load(const void* block, unsigned offset) {
  std::uint32_t value;
  std::memcpy(&value, static_cast<const std::uint8_t*>(block) + offset, 4);
  return value;
}

void store(void* block, unsigned offset, std::uint32_t value) {
  std::memcpy(static_cast<std::uint8_t*>(block) + offset, &value, 4);
}

std::uint8_t* unit_after(void* block, std::uint32_t units) {
  return static_cast<std::uint8_t*>(block) + static_cast<std::size_t>(units) * kUnitSize;
}

}  // namespace

// align_offset_ is 4, not 0, when size is a multiple of 4. Example: size 1000 gives offset 4, so
// hi_unit_ starts at base_ + 1004.
Heap::Heap(std::uint32_t size)
    : size_(size),
      align_offset_(4 - (size & 3)),
      // Zeroed, so no path can ever pick up stale bytes; one spare unit past the end keeps the glue scan
      // inside the block.
      memory_(std::size_t{align_offset_} + size + kUnitSize),
      base_(memory_.data()) {
  unsigned units = 0;
  // Builds the size classes. Classes 0-3 step by 1 unit, 4-7 by 2, 8-11 by 3 and the other 26 by
  // 4, giving 1, 2, 3, 4, 6, 8, 10, 12, 15, ..., 24, 28, ..., 128, so every one of the 128
  // units_index_ entries is filled.
  for (unsigned i = 0; i < kIndexCount; ++i) {
    unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
    do {
      units_index_[units++] = static_cast<std::uint8_t>(i);
    } while (--step != 0);
    index_units_[i] = static_cast<std::uint8_t>(units);
  }
  restart();
}

void Heap::restart() {
  std::memset(free_list_, 0, sizeof(free_list_));
  text = base_ + align_offset_;
  hi_unit_ = text + size_;
  // Seven eighths of the memory, rounded down to whole units, is given to units at the top.
  // Example: size 2064: 2064 / 8 = 258, / 12 = 21, × 7 = 147 units (1764 bytes), leaving 300 bytes
  // of text.
  lo_unit_ = units_start = hi_unit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
  glue_count_ = 0;
}

void Heap::insert_node(void* block, unsigned index) {
  store(block, kStampOffset, kEmptyStamp);
  store(block, kNextOffset, free_list_[index]);
  store(block, kUnitsOffset, index_units_[index]);
  // The stamp and the class size let glue_free_blocks recognise and measure free blocks.
  free_list_[index] = ref(block);
}

void* Heap::remove_node(unsigned index) {
  void* block = at(free_list_[index]);
  free_list_[index] = load(block, kNextOffset);
  return block;
}

void Heap::split_block(void* block, unsigned old_index, unsigned new_index) {
  const unsigned units = index_units_[old_index] - index_units_[new_index];
  std::uint8_t* rest = unit_after(block, index_units_[new_index]);
  // A remainder that is not a class size is split into the next lower class plus one more block.
  // Example: 5 units finds the 6-unit class, steps down to 4 units, and the leftover 1 unit goes
  // to class 0.
  unsigned index = index_of(units);
  if (index_units_[index] != units) {
    const unsigned head = index_units_[--index];
    insert_node(unit_after(rest, head), units - head - 1);
  }
  insert_node(rest, index);
}

void Heap::glue_free_blocks() {
  std::uint32_t head = 0;
  std::uint8_t* link = nullptr;  // Next field of the last kept block; null while the chain is empty
  // Sets how many exhausted searches may pass before the next merge.
  glue_count_ = 1 << 13;

  // The order-0 context always holds the top unit, so only the free gap at lo_unit_ needs a guard.
  if (lo_unit_ != hi_unit_) store(lo_unit_, kStampOffset, 0);

  // First pass: links every free block of nonzero size into one chain and absorbs each stamped
  // neighbour right after it, setting that neighbour's size to 0 so it is dropped.
  for (unsigned i = 0; i < kIndexCount; ++i) {
    std::uint32_t next = free_list_[i];
    free_list_[i] = 0;
    while (next != 0) {
      std::uint8_t* block = at(next);
      std::uint32_t units = load(block, kUnitsOffset);
      if (units != 0) {
        if (link == nullptr) {
          head = next;
        } else {
          store(link, kNextOffset, next);
        }
        link = block;
        for (std::uint8_t* neighbour = unit_after(block, units); load(neighbour, kStampOffset) == kEmptyStamp;
             neighbour = unit_after(block, units)) {
          units += load(neighbour, kUnitsOffset);
          store(neighbour, kUnitsOffset, 0);
          store(block, kUnitsOffset, units);
        }
      }
      next = load(block, kNextOffset);
    }
  }
  if (link != nullptr) store(link, kNextOffset, 0);

  // Second pass: files each merged block again. Blocks over 128 units go out in 128-unit pieces,
  // and a remainder that is not a class size is split as in split_block.
  while (head != 0) {
    std::uint8_t* block = at(head);
    head = load(block, kNextOffset);
    unsigned units = load(block, kUnitsOffset);
    if (units == 0) continue;
    for (; units > 128; units -= 128, block = unit_after(block, 128)) insert_node(block, kIndexCount - 1);
    unsigned index = index_of(units);
    if (index_units_[index] != units) {
      const unsigned head_units = index_units_[--index];
      insert_node(unit_after(block, head_units), units - head_units - 1);
    }
    insert_node(block, index);
  }
}

void* Heap::alloc_units_rare(unsigned index) {
  // Merging happens only when the counter has run down to zero, and then the exact class is tried
  // again first.
  if (glue_count_ == 0) {
    glue_free_blocks();
    if (free_list_[index] != 0) return remove_node(index);
  }
  unsigned larger = index;
  do {
    if (++larger == kIndexCount) {
      const std::uint32_t bytes = index_units_[index] * kUnitSize;
      --glue_count_;
      // Takes from below units_start only when more than the requested bytes are left above the
      // text; otherwise returns null.
      if (static_cast<std::uint32_t>(units_start - text) > bytes) return units_start -= bytes;
      return nullptr;
    }
  } while (free_list_[larger] == 0);
  void* block = remove_node(larger);
  split_block(block, larger, index);
  return block;
}

void* Heap::alloc_context() {
  // Contexts take the top of the gap; only when the gap is empty do they use the one-unit free
  // list.
  if (hi_unit_ != lo_unit_) return hi_unit_ -= kUnitSize;
  if (free_list_[0] != 0) return remove_node(0);
  return alloc_units_rare(0);
}

void* Heap::alloc_units(unsigned index) {
  if (free_list_[index] != 0) return remove_node(index);
  const std::uint32_t bytes = index_units_[index] * kUnitSize;
  // Symbol lists take the bottom of the gap.
  if (bytes <= static_cast<std::uint32_t>(hi_unit_ - lo_unit_)) {
    void* block = lo_unit_;
    lo_unit_ += bytes;
    return block;
  }
  return alloc_units_rare(index);
}

void* Heap::shrink_units(void* block, unsigned old_units, unsigned new_units) {
  const unsigned old_index = index_of(old_units);
  const unsigned new_index = index_of(new_units);
  if (old_index == new_index) return block;
  // Prefers moving the block into a free block of the smaller class and freeing the whole old
  // block. Otherwise the tail is split off and freed in place.
  if (free_list_[new_index] != 0) {
    void* moved = remove_node(new_index);
    std::memcpy(moved, block, std::size_t{new_units} * kUnitSize);
    insert_node(block, old_index);
    return moved;
  }
  split_block(block, old_index, new_index);
  return block;
}

}  // namespace dorvex::ppmd
