/*
 * Derives keys with Argon2id, version 1.3, through argon2_ctx. It also checks header cost
 * parameters and turns Argon2 result codes into KeyDerivationError. derive_key_code does the work
 * and returns the raw code, wiping the key on failure. derive_key throws on a failing code. A
 * caller that must not use the allocator can have Argon2's memory mapped straight from the kernel.
 */
#include "crypto/key_derivation.h"

#include <argon2.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>

namespace dorvex {
namespace {

// Results that mean Argon2 refused its inputs rather than failed while computing.
constexpr std::array kRefusals = {
    ARGON2_OUTPUT_TOO_SHORT, ARGON2_OUTPUT_TOO_LONG, ARGON2_PWD_TOO_SHORT,      ARGON2_PWD_TOO_LONG,
    ARGON2_SALT_TOO_SHORT,   ARGON2_SALT_TOO_LONG,   ARGON2_TIME_TOO_SMALL,     ARGON2_TIME_TOO_LARGE,
    ARGON2_MEMORY_TOO_LITTLE, ARGON2_MEMORY_TOO_MUCH, ARGON2_LANES_TOO_FEW,     ARGON2_LANES_TOO_MANY,
    ARGON2_THREADS_TOO_FEW,  ARGON2_THREADS_TOO_MANY, ARGON2_INCORRECT_PARAMETER,
};

// This is the Argon2 allocation callback: anonymous private pages, with
// ARGON2_MEMORY_ALLOCATION_ERROR when mmap fails.
int map_memory(std::uint8_t** memory, std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
  *memory = static_cast<std::uint8_t*>(mapped);
  return ARGON2_OK;
}

void unmap_memory(std::uint8_t* memory, std::size_t bytes) { ::munmap(memory, bytes); }

}  // namespace

std::optional<std::string> check_kdf_params(std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost) {
  // Lanes must be 1 to 64, and passes must also be 1 to 64.
  const bool lanes_ok = p_cost >= 1 && p_cost <= 64;
  // Argon2 needs at least 8 KiB of memory per lane, so 4 lanes need m_cost of at least 32; the top
  // limit of 1048576 KiB is 1 GiB. Testing lanes_ok first keeps 8 * p_cost from wrapping for a
  // huge p_cost.
  const bool memory_ok = lanes_ok && m_cost >= 8 * p_cost && m_cost <= 1048576;
  const bool passes_ok = t_cost >= 1 && t_cost <= 64;
  if (lanes_ok && memory_ok && passes_ok) return std::nullopt;
  return "archive header has invalid key-derivation parameters";
}

int derive_key_code(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                    std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost, bool own_memory, SecretKey& key) {
  std::array<std::uint8_t, 16> salt_copy{};
  std::copy(salt.begin(), salt.end(), salt_copy.begin());
  argon2_context context{};
  context.out = key.data();
  context.outlen = static_cast<std::uint32_t>(SecretKey::size());
  context.pwd = const_cast<std::uint8_t*>(password.data());  // argon2 does not write it (no ARGON2_FLAG_CLEAR_PASSWORD)
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = salt_copy.data();
  context.saltlen = static_cast<std::uint32_t>(salt_copy.size());
  context.t_cost = t_cost;
  context.m_cost = m_cost;
  context.lanes = p_cost;
  // One thread whatever the lane count: the lanes still shape the key, but the work is not spread
  // over threads.
  context.threads = 1;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_DEFAULT_FLAGS;
  // Without these callbacks Argon2 allocates memory itself.
  if (own_memory) {
    context.allocate_cbk = map_memory;
    context.free_cbk = unmap_memory;
  }
  const int result = argon2_ctx(&context, Argon2_id);
  // No partial output is left in the key after a failure.
  if (result != ARGON2_OK) key.wipe();
  return result;
}

KeyDerivationError key_derivation_error(int code) {
  const std::string description = argon2_error_message(code);
  // A refusal names bad parameters. Any other code, ARGON2_MEMORY_ALLOCATION_ERROR for example, is
  // reported as "key derivation failed: ...".
  const bool refused = std::find(kRefusals.begin(), kRefusals.end(), code) != kRefusals.end();
  return KeyDerivationError((refused ? "invalid key-derivation parameters: " : "key derivation failed: ") + description);
}

SecretKey derive_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                     std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost) {
  SecretKey key;
  // Plain derivation lets Argon2 allocate its own memory.
  const int result = derive_key_code(password, salt, m_cost, t_cost, p_cost, false, key);
  if (result != ARGON2_OK) throw key_derivation_error(result);
  return key;
}

}  // namespace dorvex
