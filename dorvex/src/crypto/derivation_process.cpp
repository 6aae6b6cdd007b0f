#include "crypto/derivation_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "crypto/key_derivation.h"
#include "util/os_error_text.h"

namespace dorvex {
namespace {

// The child's answer: Argon2's result code, then the key.
constexpr std::size_t kAnswerSize = sizeof(std::int32_t) + SecretKey::size();
// Where the child finds its end of the pipe once it has closed every other descriptor.
constexpr int kAnswerFd = 3;

// In the child, which may only do what needs no lock another thread of the parent could have held.
[[noreturn]] void derive_in_child(int answer, pid_t parent, std::span<const std::uint8_t> password,
                                  std::span<const std::uint8_t, 16> salt, std::uint32_t m_cost, std::uint32_t t_cost,
                                  std::uint32_t p_cost) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  // Inherited descriptors (sockets, the listening one among them) stay open while a descriptor refers to them.
  if (answer != kAnswerFd && ::dup2(answer, kAnswerFd) != kAnswerFd) ::_exit(1);
  ::close_range(kAnswerFd + 1, UINT_MAX, 0);
  SecretKey key;
  const std::int32_t code = derive_key_code(password, salt, m_cost, t_cost, p_cost, true, key);
  std::array<std::uint8_t, kAnswerSize> message{};
  std::memcpy(message.data(), &code, sizeof code);
  std::memcpy(message.data() + sizeof code, key.data(), SecretKey::size());
  // One write of less than PIPE_BUF bytes arrives whole.
  const ssize_t written = ::write(kAnswerFd, message.data(), message.size());
  ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
}

}  // namespace

DerivationProcess::DerivationProcess(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                                     std::uint32_t m_cost, std::uint32_t t_cost, std::uint32_t p_cost) {
  std::array<int, 2> pipe_ends{};
  if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
    throw KeyDerivationError("key derivation failed: " + os_error_text(errno));
  }
  answer_.reset(pipe_ends[0]);
  UniqueFd child_end(pipe_ends[1]);
  const pid_t parent = ::getpid();
  child_ = ::fork();
  if (child_ < 0) throw KeyDerivationError("key derivation failed: " + os_error_text(errno));
  if (child_ == 0) derive_in_child(child_end.get(), parent, password, salt, m_cost, t_cost, p_cost);
}

DerivationProcess::~DerivationProcess() {
  stop();
  const std::lock_guard lock(mutex_);
  reap();
}

SecretKey DerivationProcess::wait() {
  std::array<std::uint8_t, kAnswerSize> message{};
  std::size_t got = 0;
  while (got < message.size()) {
    const ssize_t n = ::read(answer_.get(), message.data() + got, message.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  {
    const std::lock_guard lock(mutex_);
    reap();
  }
  std::int32_t code = 0;
  std::memcpy(&code, message.data(), sizeof code);
  SecretKey key;
  std::memcpy(key.data(), message.data() + sizeof code, SecretKey::size());
  sodium_memzero(message.data(), message.size());
  if (got < message.size()) throw KeyDerivationError("key derivation failed: stopped");
  if (code != 0) throw key_derivation_error(code);
  return key;
}

void DerivationProcess::stop() { signal_child(SIGKILL); }

bool DerivationProcess::answered(std::chrono::milliseconds within) {
  pollfd answer{answer_.get(), POLLIN, 0};
  const int ready = ::poll(&answer, 1, static_cast<int>(within.count()));
  // an interrupted wait is a look that found nothing yet; any other failure shows in wait()
  return ready > 0 || (ready < 0 && errno != EINTR);
}

void DerivationProcess::suspend() {
  const std::lock_guard lock(mutex_);
  if (child_ <= 0) return;
  ::kill(child_, SIGSTOP);
  // A signal is only queued by kill: held means stopped, or ended (and then reaped here).
  int status = 0;
  pid_t seen = -1;
  while ((seen = ::waitpid(child_, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (seen == child_ && !WIFSTOPPED(status)) child_ = -1;
}

void DerivationProcess::resume() { signal_child(SIGCONT); }

void DerivationProcess::signal_child(int signal) {
  const std::lock_guard lock(mutex_);
  // Only before the child is reaped: its pid may belong to another process afterwards.
  if (child_ > 0) ::kill(child_, signal);
}

void DerivationProcess::reap() {
  if (child_ <= 0) return;
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

}  // namespace dorvex
