#include "engine/ppmd/ppmd_model_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DORVEX_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVEX_CHECKED_HEAP 1
#endif
#endif

namespace dorvex::ppmd {

#ifdef DORVEX_CHECKED_HEAP
// Under AddressSanitizer the block comes from the checked heap, so that any access past its end is caught.
ModelMemory::ModelMemory(std::size_t size) : mapping_(std::calloc(size, 1)), mapping_size_(size) {
  if (mapping_ == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(mapping_);
}

ModelMemory::~ModelMemory() { std::free(mapping_); }
#else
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
#endif

}  // namespace dorvex::ppmd
