// One key derivation in a child process of its own, so that it can be ended at any moment: Argon2 has no way to
// stop a computation, and an archive's header may ask for minutes and a GiB. The child keeps no descriptor but
// the pipe it answers on, uses nothing of the parent's allocator, and dies with the thread that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>

#include "base/secret_bytes.h"
#include "base/unique_fd.h"

namespace dorvex {

class DerivationProcess {
 public:
  // Starts the child. Throws KeyDerivationError when no process can be started.
  DerivationProcess(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                    std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost);
  // Ends the child if it still runs, and reaps it.
  ~DerivationProcess();
  DerivationProcess(const DerivationProcess&) = delete;
  DerivationProcess& operator=(const DerivationProcess&) = delete;

  // Blocks until the child has answered or ended, then reaps it: the key, or KeyDerivationError (Argon2's
  // description, or "key derivation failed: stopped" once stop() ended it). Called once, on the thread that
  // started the child, which must live until it returns.
  SecretKey wait();
  // Ends the child at once. Any thread.
  void stop();

  // Whether the child has answered or ended, waiting at most `within` for it. On the starting thread, before
  // wait().
  bool answered(std::chrono::milliseconds within);
  // Holds the child where it is, taking no processor time, until resume(); returns once it is held (or has
  // ended). stop() ends a held child all the same.
  void suspend();
  void resume();

 private:
  void signal_child(int signal);
  void reap();

  std::mutex mutex_;
  pid_t child_ = -1;  // -1 once reaped
  UniqueFd answer_;
};

}  // namespace dorvex
