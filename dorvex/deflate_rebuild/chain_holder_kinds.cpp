#include "chain_holder_kinds.h"

#include <algorithm>
#include <span>

#include "chain_search.h"
#include "hash_algorithm.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// The hashes of the chain kinds, each inlined into its own holder.
struct ShiftXorDefaultHash {
  static constexpr std::uint32_t bytes = 3;
  std::uint32_t operator()(const std::uint8_t* p) const { return ((p[0] & 0x1Fu) << 10) ^ (p[1] << 5) ^ p[2]; }
};

struct ShiftXorHash {
  static constexpr std::uint32_t bytes = 3;
  std::uint16_t mask;
  std::uint32_t shift;
  std::uint32_t operator()(const std::uint8_t* p) const {
    return hash_shift_xor(std::span<const std::uint8_t, 3>(p, 3), mask, shift);
  }
};

template <std::uint32_t Bytes, auto Function>
struct FixedHash {
  static constexpr std::uint32_t bytes = Bytes;
  std::uint32_t operator()(const std::uint8_t* p) const {
    return Function(std::span<const std::uint8_t, Bytes>(p, Bytes));
  }
};

using Hash12Bit = FixedHash<3, hash_12bit>;
using Mul4ByteHash = FixedHash<4, hash_mul_4byte>;
using Mul3ByteHash = FixedHash<3, hash_mul_3byte>;
using Golden4ByteHash = FixedHash<4, hash_golden_4byte>;
using RandomTableHash = FixedHash<3, hash_random_table>;
using Crc32cHash = FixedHash<4, hash_crc32c>;

template <class Hash>
void insert_positions(HashChain& chain, const Hash& hash, const PlainText& text, std::uint32_t index,
                      std::uint16_t stored, std::uint32_t n) {
  const std::uint32_t count = clamp_run(text, index, n, Hash::bytes);
  const std::uint8_t* bytes = text.data.data() + index;
  for (std::uint32_t j = 0; j < count; ++j) chain.insert(hash(bytes + j), static_cast<std::uint16_t>(stored + j));
}

// One chain over a hash of k bytes.
template <class Hash>
class SingleChainHolder final : public ChainHolderBase {
 public:
  SingleChainHolder(const PredictorParameters& parameters, DiagnosticsOutput diagnostics, Hash hash)
      : ChainHolderBase(parameters, std::move(diagnostics)), hash_(hash) {}

 private:
  std::uint32_t search_bytes() const override { return Hash::bytes; }
  std::uint32_t look_ahead_bytes() const override { return Hash::bytes; }

  CandidateWalk candidates_at(const SearchSpot& spot) const override {
    if (spot.remaining < Hash::bytes) return {};
    return {0, &chain_, chain_.head(hash_(spot.bytes))};
  }

  CandidateWalk look_ahead_candidates(const SearchSpot& next) const override {
    const std::uint32_t next_hash = hash_(next.bytes);
    const bool own_alike = hash_(next.bytes - 1) == next_hash;
    return {own_alike ? static_cast<std::uint16_t>(next.stored - 1) : std::uint16_t{0}, &chain_,
            chain_.head(next_hash)};
  }

  std::optional<DiagnosticHead> diagnostic_head(const SearchSpot& spot) const override {
    if (spot.remaining < Hash::bytes) return DiagnosticHead{};
    return DiagnosticHead{&chain_, hash_(spot.bytes)};
  }

  void insert_run(const PlainText& text, std::uint32_t index, std::uint16_t stored, std::uint32_t n) override {
    insert_positions(chain_, hash_, text, index, stored, n);
  }
  void rebase_chains() override { chain_.rebase(); }

  Hash hash_;
  HashChain chain_;
};

// A 4-byte chain, and beside it a 3-byte chain of which only the head is ever read: the newest position
// with the same three bytes' hash is the first candidate, then the 4-byte chain follows.
//
// A search at the cursor needs only 3 bytes: with exactly 3 left the 3-byte head is still a candidate and
// the 4-byte chain is not walked. The stored format depends on this choice (a 3-byte match in the last
// three bytes of a stream is predicted, never a failed reference search). The look-ahead uses the 4-byte
// chain alone and so needs its 4 bytes.
class DualChainHolder final : public ChainHolderBase {
 public:
  DualChainHolder(const PredictorParameters& parameters, DiagnosticsOutput diagnostics)
      : ChainHolderBase(parameters, std::move(diagnostics)) {}

 private:
  std::uint32_t search_bytes() const override { return Mul3ByteHash::bytes; }
  std::uint32_t look_ahead_bytes() const override { return Mul4ByteHash::bytes; }

  CandidateWalk candidates_at(const SearchSpot& spot) const override {
    if (spot.remaining < Mul3ByteHash::bytes) return {};
    const std::uint16_t chain_start = spot.remaining >= Mul4ByteHash::bytes ? chain4_.head(hash4_(spot.bytes)) : 0;
    return {chain3_.head(hash3_(spot.bytes)), &chain4_, chain_start};
  }

  CandidateWalk look_ahead_candidates(const SearchSpot& next) const override {
    const std::uint32_t next_hash = hash4_(next.bytes);
    const bool own_alike = hash4_(next.bytes - 1) == next_hash;
    return {own_alike ? static_cast<std::uint16_t>(next.stored - 1) : std::uint16_t{0}, &chain4_,
            chain4_.head(next_hash)};
  }

  // This kind writes no diagnostics.
  std::optional<DiagnosticHead> diagnostic_head(const SearchSpot&) const override { return std::nullopt; }

  void insert_run(const PlainText& text, std::uint32_t index, std::uint16_t stored, std::uint32_t n) override {
    insert_positions(chain4_, hash4_, text, index, stored, n);
    insert_positions(chain3_, hash3_, text, index, stored, n);
  }
  void rebase_chains() override {
    chain4_.rebase();
    chain3_.rebase();
  }

  Mul4ByteHash hash4_;
  Mul3ByteHash hash3_;
  HashChain chain4_;
  HashChain chain3_;
};

// Streams without matches: nothing is inserted and nothing is found.
class NoHashChain final : public HashChainHolder {
 public:
  void update_hash_with_policy(std::uint32_t, const VellomarInput&) override {}
  MatchResult match_token(std::uint32_t, std::uint32_t, const VellomarInput&) override { return {}; }
  MatchResult match_token_next(std::uint32_t, std::uint32_t, const VellomarInput&) override { return {}; }
  // The codes are those of each operation's own "no match found".
  std::uint32_t calculate_hops(const DeflateTokenReference&, const VellomarInput&) override {
    throw vellomar_error(ExitCode::MatchNotFound, "not implemented");
  }
  std::uint32_t hop_match(std::uint32_t, std::uint32_t, const VellomarInput&) override {
    throw vellomar_error(ExitCode::RecompressFailed, "not implemented");
  }
};

template <class Hash>
std::unique_ptr<HashChainHolder> single(const PredictorParameters& parameters, DiagnosticsOutput diagnostics,
                                        Hash hash = {}) {
  return std::make_unique<SingleChainHolder<Hash>>(parameters, std::move(diagnostics), hash);
}

}  // namespace

std::unique_ptr<HashChainHolder> new_hash_chain_holder(const PredictorParameters& parameters,
                                                       DiagnosticsOutput diagnostics) {
  const HashAlgorithm& hash = parameters.hash_algorithm;
  switch (hash.kind) {
    case HashAlgorithm::Kind::None:
      break;
    case HashAlgorithm::Kind::ShiftXor:
      if (hash.mask == 0x7FFF && hash.shift == 5) return single<ShiftXorDefaultHash>(parameters, diagnostics);
      return single(parameters, diagnostics, ShiftXorHash{hash.mask, hash.shift});
    case HashAlgorithm::Kind::Hash12Bit:
      return single<Hash12Bit>(parameters, diagnostics);
    case HashAlgorithm::Kind::Mul4Byte:
      return single<Mul4ByteHash>(parameters, diagnostics);
    case HashAlgorithm::Kind::Mul4ByteDual:
      return std::make_unique<DualChainHolder>(parameters, std::move(diagnostics));
    case HashAlgorithm::Kind::Golden4Byte:
      return single<Golden4ByteHash>(parameters, diagnostics);
    case HashAlgorithm::Kind::RandomTable:
      return single<RandomTableHash>(parameters, diagnostics);
    case HashAlgorithm::Kind::Crc32c:
      return single<Crc32cHash>(parameters, diagnostics);
  }
  return std::make_unique<NoHashChain>();
}

}  // namespace deflate_rebuild
