// The archive key: Argon2id (version 0x13) over the password with the header's salt and costs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "base/secret_bytes.h"

namespace dorvex {

inline constexpr std::uint32_t kArgonMemoryKib = 65536;
inline constexpr std::uint32_t kArgonPasses = 3;
inline constexpr std::uint32_t kArgonLanes = 4;

class KeyDerivationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The costs a reader accepts from a header, which bound the memory and time an archive can demand;
// nothing when accepted, else "archive header has invalid key-derivation parameters".
std::optional<std::string> check_kdf_params(std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost);

// The 32-byte key, computed on the calling thread (the lanes one after the other). Throws KeyDerivationError
// with "invalid key-derivation parameters: ..." or "key derivation failed: ...".
SecretKey derive_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                     std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost);

// The same computation answering Argon2's result code (the key is wiped unless it is 0, ARGON2_OK). With
// `own_memory` the working memory is mapped from the system directly, so that nothing of the process's
// allocator is used: safe in a child forked from a process with many threads.
int derive_key_code(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                    std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost, bool own_memory, SecretKey& key);

// The KeyDerivationError of a result code other than 0.
KeyDerivationError key_derivation_error(int code);

}  // namespace dorvex
