#include "common/wiping_parse.h"

#include <malloc.h>
#include <sodium.h>

#include <cstdlib>
#include <new>

#include "base/vector_registers.h"

namespace qv {
namespace {

// Deeper than the parser's frames for any arguments the commands take.
constexpr std::size_t kParserStack = 32768;

thread_local bool wiping = false;

void* allocate(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  for (;;) {
    // aligned_alloc wants a size that is a multiple of the alignment
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void release(void* block) noexcept {
  if (block != nullptr && wiping) sodium_memzero(block, malloc_usable_size(block));
  std::free(block);
}

// Frees on this thread are wiped while it lives.
class WipingFrees {
 public:
  WipingFrees() { wiping = true; }
  ~WipingFrees() { wiping = false; }
  WipingFrees(const WipingFrees&) = delete;
  WipingFrees& operator=(const WipingFrees&) = delete;
};

// Out of line: the parser's objects (the token it is reading among them) live in this frame, below the one that
// wipes the stack after it.
[[gnu::noinline]] Json parse(const std::string& text) {
  const WipingFrees frees;
  return Json::parse(text, nullptr, false);
}

}  // namespace

Json parse_wiping(std::string& text) {
  Json parsed = parse(text);
  sodium_stackzero(kParserStack);
  sodium_memzero(text.data(), text.capacity());
  dorvex::wipe_vector_registers();
  return parsed;
}

}  // namespace qv

// The program's allocation functions: malloc and free, as the library's own, with the wipe above.
void* operator new(std::size_t size) { return qv::allocate(size); }
void* operator new[](std::size_t size) { return qv::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qv::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return qv::allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return qv::allocate_aligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return qv::allocate_aligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}

void operator delete(void* block) noexcept { qv::release(block); }
void operator delete[](void* block) noexcept { qv::release(block); }
void operator delete(void* block, std::size_t) noexcept { qv::release(block); }
void operator delete[](void* block, std::size_t) noexcept { qv::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { qv::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { qv::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { qv::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { qv::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { qv::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { qv::release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { qv::release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { qv::release(block); }
