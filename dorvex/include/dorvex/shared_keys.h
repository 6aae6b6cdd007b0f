// Keys of encrypted archives for readers on many threads. At most one derivation runs per archive and password,
// and every reader asking for that key waits for it; one that no reader waits for any more is ended (each runs in
// a process of its own, DerivationProcess). The keys of an archive that is kept open are kept until it is
// forgotten, and then wiped; other keys are wiped once the readers waiting for them have taken them. An archive
// and password are told apart by a hash of the header and the password, keyed with bytes that live only in this
// object, so nothing kept here tells a password. Thread-safe.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "dorvex/key_source.h"

namespace dorvex {

class SharedKeys : public KeySource, public std::enable_shared_from_this<SharedKeys> {
 public:
  // Made only as a shared object: its derivations hold on to it until they end.
  static std::shared_ptr<SharedKeys> make();
  ~SharedKeys() override;
  SharedKeys(const SharedKeys&) = delete;
  SharedKeys& operator=(const SharedKeys&) = delete;

  SecretKey key(const KeyRequest& request, JobControl& control) override;

  // Keys of this archive are kept from now on; true when it was kept already.
  bool keep(const std::string& archive);
  // Wipes the kept keys of this archive and keeps none of it any more.
  void forget(const std::string& archive);
  // The same for every archive.
  void forget_all();

  // Derivations started so far, those ended before their key because nobody waited for it, those running now,
  // and the readers waiting for them.
  std::uint64_t derivations_started() const;
  std::uint64_t derivations_ended_unfinished() const;
  std::size_t derivations_running() const;
  std::size_t readers_waiting() const;

 private:
  using Digest = std::array<std::uint8_t, 32>;
  struct Slot;

  SharedKeys();
  Digest digest_of(const KeyRequest& request) const;
  void start(const std::shared_ptr<Slot>& slot, const KeyRequest& request);
  // With the lock held: a reader has stopped waiting for the slot; it goes when nothing needs it any more.
  void leave(const Digest& digest, const std::shared_ptr<Slot>& slot);

  SecretKey hash_key_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Digest, std::shared_ptr<Slot>> slots_;
  std::set<std::string> kept_;
  std::uint64_t started_ = 0;
  std::uint64_t ended_unfinished_ = 0;
  std::size_t running_ = 0;
};

}  // namespace dorvex
