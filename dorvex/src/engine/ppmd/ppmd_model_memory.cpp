#include "engine/ppmd/ppmd_model_memory.h"

#include <sys/mman.h>

#include <new>

namespace dorvex::ppmd {
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

ModelMemory::ModelMemory(std::size_t size) : mapping_size_(size + kHugePage) {
  mapping_ = ::mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = static_cast<std::uint8_t*>(mapping_) + ((kHugePage - start % kHugePage) % kHugePage);
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the model works the same, just with more page-table misses.
  ::madvise(data_, size, MADV_HUGEPAGE);
#endif
}

ModelMemory::~ModelMemory() { ::munmap(mapping_, mapping_size_); }

}  // namespace dorvex::ppmd
