// The block of memory behind one PPMd model: zero-filled, pages supplied only as the model first touches
// them, and backed by huge pages where the system offers them, since the model's accesses are scattered
// over the whole block. Owns the mapping; not copyable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorvex::ppmd {

class ModelMemory {
 public:
  // Throws std::bad_alloc when the system refuses the memory.
  explicit ModelMemory(std::size_t size);
  ~ModelMemory();
  ModelMemory(const ModelMemory&) = delete;
  ModelMemory& operator=(const ModelMemory&) = delete;

  std::uint8_t* data() const { return data_; }

 private:
  void* mapping_;
  [[maybe_unused]] std::size_t mapping_size_;  // unused when the checked heap supplies the block
  std::uint8_t* data_;
};

}  // namespace dorvex::ppmd
