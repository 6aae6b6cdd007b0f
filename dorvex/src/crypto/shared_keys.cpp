/*
 * Shares one Argon2 derivation among all readers asking for the same header and password; each
 * derivation runs in a child process started from a detached thread. A request is identified by a
 * keyed hash of its header bytes and password, and the slot under that digest records its waiters,
 * its result and its child. Readers wait on a condition variable under a single mutex, and the
 * thread fills the slot and wakes them. The last reader to leave abandons an unfinished
 * derivation, keeps a finished key for an archive marked with keep, or else drops the slot.
 */
#include "dorvex/shared_keys.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "base/vector_registers.h"
#include "crypto/derivation_process.h"
#include "crypto/key_derivation.h"
#include "crypto/sodium_ready.h"
#include "dorvex/archive_error.h"

namespace dorvex {

// How often a waiting reader looks at its cancel.
constexpr std::chrono::milliseconds kCancelLook{50};

// One derivation's state, guarded by mutex_. It is shared by the map, its readers and its thread,
// so it can outlive its map entry.
struct SharedKeys::Slot {
  explicit Slot(std::string archive_path) : archive(std::move(archive_path)) {}
  std::string archive;
  std::size_t waiters = 0;
  bool finished = false;
  bool abandoned = false;  // nobody waits any more: the derivation is ended
  std::optional<SecretKey> key;
  std::string failure;  // KeyDerivationError's text when finished without a key
  std::shared_ptr<DerivationProcess> process;  // while its child runs
};

std::shared_ptr<SharedKeys> SharedKeys::make() { return std::shared_ptr<SharedKeys>(new SharedKeys()); }

SharedKeys::SharedKeys() {
  require_sodium();
  // A random key per instance for the keyed hash, so map keys are never a plain function of the
  // password.
  randombytes_buf(hash_key_.data(), SecretKey::size());
}

SharedKeys::~SharedKeys() = default;

SharedKeys::Digest SharedKeys::digest_of(const KeyRequest& request) const {
  crypto_generichash_state state;
  // Keyed BLAKE2b with a Digest-sized output over the header, then the password; within one
  // instance the same header and password always reach the same slot.
  crypto_generichash_init(&state, hash_key_.data(), SecretKey::size(), sizeof(Digest));
  crypto_generichash_update(&state, request.header.data(), request.header.size());
  crypto_generichash_update(&state, request.password.data(), request.password.size());
  Digest digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  sodium_memzero(&state, sizeof state);
  wipe_vector_registers();
  return digest;
}

SecretKey SharedKeys::key(const KeyRequest& request, JobControl& control) {
  const Digest digest = digest_of(request);
  std::unique_lock lock(mutex_);
  // operator[] inserts an empty pointer for a new digest. The first reader of a request therefore
  // creates the slot and starts its derivation while still holding the lock.
  std::shared_ptr<Slot>& found = slots_[digest];
  if (!found) {
    found = std::make_shared<Slot>(std::string(request.archive));
    start(found, request);
  }
  const std::shared_ptr<Slot> slot = found;
  ++slot->waiters;
  // The wait is timed at 50 ms because cancellation is not signalled on changed_; after each
  // wake-up, timed or notified, the reader looks at the cancel again.
  while (!slot->finished) {
    if (control.cancelled()) {
      // A cancelled reader leaves like any other, so if it was the last waiter the child is
      // stopped.
      leave(digest, slot);
      throw ArchiveError(ArchiveErrorKind::cancelled, "Cancelled.");
    }
    changed_.wait_for(lock, kCancelLook);
  }
  const std::optional<SecretKey> key = slot->key;
  const std::string failure = slot->failure;
  // Leaving before the throw keeps the waiter count right even when the derivation failed.
  leave(digest, slot);
  if (!key) throw KeyDerivationError(failure);
  return *key;
}

void SharedKeys::start(const std::shared_ptr<Slot>& slot, const KeyRequest& request) {
  ++started_;
  ++running_;
  // The password and salt are copied because the thread uses them after this call returns, when
  // the request's spans may be gone.
  SecretBytes password(request.password.begin(), request.password.end());
  std::array<std::uint8_t, 16> salt{};
  std::copy(request.salt.begin(), request.salt.end(), salt.begin());
  // The new thread would start with the password in the vector registers it inherits.
  wipe_vector_registers();
  // The child dies with the thread that starts it, so this thread lives as long as the child and waits for it.
  std::thread([self = shared_from_this(), slot, password = std::move(password), salt, m = request.m_cost,
               t = request.t_cost, p = request.p_cost]() mutable {
    std::optional<SecretKey> key;
    std::string failure;
    try {
      auto process = std::make_shared<DerivationProcess>(password, salt, m, t, p);
      wipe_secret(password);
      {
        const std::lock_guard lock(self->mutex_);
        // If the last reader left before the process was stored, abandoned is already set and the
        // child is stopped at once; from here on, leave can stop it through slot->process.
        if (slot->abandoned) process->stop();
        slot->process = process;
      }
      key = process->wait();
    } catch (const KeyDerivationError& error) {
      failure = error.what();
    }
    // Wiped again for the path where the process constructor threw before the first wipe.
    wipe_secret(password);
    const std::lock_guard lock(self->mutex_);
    slot->process.reset();
    slot->key = key;
    slot->failure = failure;
    slot->finished = true;
    // Only an abandoned slot that got no key counts; an abandoned one that still finished with a
    // key does not.
    if (!key && slot->abandoned) ++self->ended_unfinished_;
    --self->running_;
    // Wakes every waiter; each sees finished on its next loop test.
    self->changed_.notify_all();
  }).detach();
}

// Runs with mutex_ held, called from key.
void SharedKeys::leave(const Digest& digest, const std::shared_ptr<Slot>& slot) {
  --slot->waiters;
  if (slot->waiters > 0) return;
  if (!slot->finished) {
    slot->abandoned = true;
    if (slot->process) slot->process->stop();
  } else if (slot->key && kept_.contains(slot->archive)) {
    return;
  }
  const auto at = slots_.find(digest);
  // Compared with slot so that an entry now holding a different slot under this digest is left
  // alone.
  if (at != slots_.end() && at->second == slot) slots_.erase(at);
}

bool SharedKeys::keep(const std::string& archive) {
  const std::lock_guard lock(mutex_);
  // True when the archive was already kept before this call.
  return !kept_.insert(archive).second;
}

void SharedKeys::forget(const std::string& archive) {
  const std::lock_guard lock(mutex_);
  kept_.erase(archive);
  // Only finished slots with no waiters are removed; any other slot is dealt with by leave when
  // its last reader goes.
  std::erase_if(slots_, [&](const auto& entry) {
    const Slot& slot = *entry.second;
    return slot.archive == archive && slot.finished && slot.waiters == 0;
  });
}

void SharedKeys::forget_all() {
  const std::lock_guard lock(mutex_);
  kept_.clear();
  std::erase_if(slots_, [](const auto& entry) { return entry.second->finished && entry.second->waiters == 0; });
}

std::uint64_t SharedKeys::derivations_started() const {
  const std::lock_guard lock(mutex_);
  return started_;
}

std::uint64_t SharedKeys::derivations_ended_unfinished() const {
  const std::lock_guard lock(mutex_);
  return ended_unfinished_;
}

std::size_t SharedKeys::derivations_running() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

std::size_t SharedKeys::readers_waiting() const {
  const std::lock_guard lock(mutex_);
  std::size_t waiting = 0;
  // Only readers of unfinished slots count as waiting.
  for (const auto& [digest, slot] : slots_) waiting += slot->finished ? 0 : slot->waiters;
  return waiting;
}

}  // namespace dorvex
