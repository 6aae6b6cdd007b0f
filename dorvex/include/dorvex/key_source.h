// Where a reader gets the key of an encrypted archive. Without one it derives the key itself, on its own thread;
// a caller that reads many archives on many threads gives one that shares derivations and keeps keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/job_control.h"
#include "base/secret_bytes.h"

namespace dorvex {

struct KeyRequest {
  std::string_view archive;               // its path, by which keys are kept and forgotten
  std::span<const std::uint8_t> header;   // the archive's header bytes, encryption header included
  std::span<const std::uint8_t> password;
  std::span<const std::uint8_t, 16> salt;
  std::uint32_t m_cost = 0;
  std::uint32_t t_cost = 0;
  std::uint32_t p_cost = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Throws KeyDerivationError, or ArchiveError "Cancelled." once `control` is cancelled while it waits.
  virtual SecretKey key(const KeyRequest& request, JobControl& control) = 0;
};

}  // namespace dorvex
