/*
 * Builds the candidate match finders for compression-level estimation: a chained model per hash
 * function, a model pairing 4-byte chains with a 3-byte last-position table, and a chainless
 * 12-bit table model. PolicyModel turns an add policy into calls to each model's insert_single and
 * insert_all, so all models insert the same positions. ChainTables keeps per-position depths, so a
 * match's chain depth is one subtraction. Tokens must arrive in stream order, each match judged
 * before its positions are inserted.
 */
#include "estimator/estimator_chain.h"

#include <algorithm>

#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// Fixed-extent views over raw plain-text bytes; nothing here checks that the bytes exist.
std::span<const std::uint8_t, 3> three(const std::uint8_t* b) { return std::span<const std::uint8_t, 3>(b, 3); }
std::span<const std::uint8_t, 4> four(const std::uint8_t* b) { return std::span<const std::uint8_t, 4>(b, 4); }

std::uint16_t twelve_bit(const std::uint8_t* b) { return hash_12bit(three(b)); }
std::uint16_t mul_3byte(const std::uint8_t* b) { return hash_mul_3byte(three(b)); }
std::uint16_t mul_4byte(const std::uint8_t* b) { return hash_mul_4byte(four(b)); }

std::uint32_t hashed_bytes(const HashAlgorithm& algorithm) {
  using Kind = HashAlgorithm::Kind;
  // ShiftXor and RandomTable read 3 bytes; every other kind is treated as reading 4.
  return algorithm.kind == Kind::ShiftXor || algorithm.kind == Kind::RandomTable ? 3 : 4;
}

// The chain models' hash functions.
std::uint16_t chain_hash(const HashAlgorithm& algorithm, const std::uint8_t* b) {
  switch (algorithm.kind) {
    case HashAlgorithm::Kind::ShiftXor:
      return hash_shift_xor(three(b), algorithm.mask, algorithm.shift);
    case HashAlgorithm::Kind::RandomTable:
      return hash_random_table(three(b));
    case HashAlgorithm::Kind::Mul4Byte:
      return mul_4byte(b);
    case HashAlgorithm::Kind::Golden4Byte:
      return hash_golden_4byte(four(b));
    case HashAlgorithm::Kind::Crc32c:
      return hash_crc32c(four(b));
    default:
      // make_estimator_candidates never gives a ChainModel Hash12Bit or Mul4ByteDual; any kind
      // without a case throws.
      throw InternalCheckFailure("no chain model for this hash");
  }
}

const std::uint8_t* bytes_at(const VellomarInput& cursor, std::uint32_t offset) {
  return cursor.text().data.data() + cursor.pos() + offset;
}

// Bytes of the plain text from `offset` past the cursor on.
std::uint64_t remaining_from(const VellomarInput& cursor, std::uint32_t offset) {
  const std::uint64_t remaining = cursor.remaining();
  // Saturates at 0 so an offset past the end means no room rather than wrapping.
  return remaining > offset ? remaining - offset : 0;
}

// The add policy's choice of positions, common to every model: a model says how it inserts one position
// (checking its own room) and how it inserts a whole token.
class PolicyModel : public EstimatorChain {
 public:
  void update_hash(const AddPolicy& policy, const VellomarInput& cursor, std::uint32_t length) override {
    const std::uint32_t p = cursor.stream_position();
    using Kind = AddPolicy::Kind;
    if (length == 1) {
      // A literal or stored byte is inserted under every policy except InsertFirst4K, which skips
      // p mod 4096 of 4093 to 4095.
      if (policy.kind != Kind::InsertFirst4K || p % 4096 <= 4092) insert_single(cursor, 0);
      return;
    }
    switch (policy.kind) {
      case Kind::InsertAll:
        insert_all(cursor, length);
        break;
      case Kind::InsertFirst:
        // Matches longer than the limit get only their first position inserted.
        if (length <= policy.limit) {
          insert_all(cursor, length);
        } else {
          insert_single(cursor, 0);
        }
        break;
      case Kind::InsertFirstLast:
        if (length <= policy.limit) {
          insert_all(cursor, length);
        } else {
          insert_single(cursor, 0);
          insert_single(cursor, length - 1);
        }
        break;
      case Kind::InsertFirst4K:
        if (p % 4096 <= 4092) insert_single(cursor, 0);
        break;
      case Kind::InsertFirst32K:
        insert_single(cursor, 0);
        // With p = 32500 and length 10, 32500 < 32507 and 32510 >= 32506, so position 32509 is
        // inserted too.
        if (p % 32768 < 32507 && (p + length) % 32768 >= 32506) insert_single(cursor, length - 1);
        break;
    }
  }

 protected:
  // One position, `offset` bytes past the cursor, when the model's hash has room there.
  virtual void insert_single(const VellomarInput& cursor, std::uint32_t offset) = 0;
  // Every position of the token, when the model's hash has room for all of them.
  virtual void insert_all(const VellomarInput& cursor, std::uint32_t length) = 0;
};

// Hash chains counted by depth: the number of insertions on a chain up to each position.
class ChainTables {
 public:
  ChainTables() : head_(65536, 0), depth_(65536, 0) {}

  void insert(std::uint16_t hash, std::uint32_t position) {
    // Slots wrap every 65536 positions, so 5 and 65541 share one depth entry.
    const std::uint16_t index = static_cast<std::uint16_t>(position);
    depth_[index] = depth_[head_[hash]] + 1;
    head_[hash] = index;
  }

  // How many insertions on the chain of `hash` lie after `source`.
  std::uint32_t chain_distance(std::uint16_t hash, std::uint32_t source) const {
    // After hash h is inserted at 10, 20 and 30, chain_distance(h, 10) is depth[30] - depth[10] =
    // 2.
    return depth_[head_[hash]] - depth_[static_cast<std::uint16_t>(source)];
  }

 private:
  std::vector<std::uint16_t> head_;
  std::vector<std::uint32_t> depth_;
};

// A match finder with one hash over `hashed_bytes` bytes and chains through every inserted position.
class ChainModel final : public PolicyModel {
 public:
  explicit ChainModel(HashAlgorithm algorithm) : algorithm_(algorithm), hashed_bytes_(hashed_bytes(algorithm)) {}

  bool match_depth(std::uint16_t distance, std::uint8_t, const VellomarInput& cursor) override {
    check_internal(cursor.remaining() >= hashed_bytes_, "estimated match beyond the plain text");
    const std::uint32_t p = cursor.stream_position();
    // c counts the positions on the source's chain inserted after it, which a walk from the head
    // passes first.
    const std::uint32_t c = tables_.chain_distance(chain_hash(algorithm_, bytes_at(cursor, 0)), p - distance);
    max_chain_ = std::max(max_chain_, c);
    // Head hits (c of 0) and deeper hits keep separate longest distances for fits_window.
    std::uint32_t& reach = c == 0 ? max_dist_head_ : max_dist_chained_;
    reach = std::max<std::uint32_t>(reach, distance);
    // At 4096 or more steps the caller drops this candidate.
    return c < 4096;
  }

  std::uint32_t max_chain_found() const override { return max_chain_; }

  bool fits_window(std::uint32_t window_size) const override {
    // For a 32768-byte window the edge is 32506: a chained match needs distance 32506 or more, a
    // head match 32507 or more.
    return max_dist_chained_ >= window_size - 262 || max_dist_head_ > window_size - 262;
  }

  HashAlgorithm hash_algorithm() const override { return algorithm_; }

 private:
  void insert_single(const VellomarInput& cursor, std::uint32_t offset) override {
    if (remaining_from(cursor, offset) < hashed_bytes_ + 1) return;
    tables_.insert(chain_hash(algorithm_, bytes_at(cursor, offset)), cursor.stream_position() + offset);
  }

  void insert_all(const VellomarInput& cursor, std::uint32_t length) override {
    // All or nothing: with 3 hashed bytes, a length-5 token is inserted only when more than 7
    // bytes remain, otherwise none of it is.
    if (length + hashed_bytes_ - 1 >= cursor.remaining()) return;
    for (std::uint32_t k = 0; k < length; ++k)
      tables_.insert(chain_hash(algorithm_, bytes_at(cursor, k)), cursor.stream_position() + k);
  }

  HashAlgorithm algorithm_;
  std::uint32_t hashed_bytes_;
  ChainTables tables_;
  std::uint32_t max_chain_ = 0;
  std::uint32_t max_dist_head_ = 0;
  std::uint32_t max_dist_chained_ = 0;
};

// Chains on a 4-byte hash, with a table of the last position of each 3-byte hash beside them that finds
// length-3 matches (and the nearest candidate) directly.
class Mul4ByteDualModel final : public PolicyModel {
 public:
  Mul4ByteDualModel() : last_3byte_(32768, 0) {}

  bool match_depth(std::uint16_t distance, std::uint8_t length_minus_3, const VellomarInput& cursor) override {
    const std::uint32_t p = cursor.stream_position();
    // last_3byte_ starts at 0, so an unseen 3-byte hash makes e3 equal to p.
    const std::uint32_t e3 = p - last_3byte_[mul_3byte(bytes_at(cursor, 0))];
    std::uint32_t c = 1;
    // A match at the 3-byte entry costs one probe, and a length-3 match elsewhere gets 0xFFFF and
    // is rejected. A longer match walks the 4-byte chain, plus one probe when the 3-byte entry lay
    // within 32768 bytes.
    if (e3 != distance) {
      if (length_minus_3 == 0) {
        c = 0xFFFF;
      } else {
        c = tables_.chain_distance(mul_4byte(bytes_at(cursor, 0)), p - distance) + (e3 < 32768 ? 1 : 0);
      }
    }
    max_chain_ = std::max(max_chain_, c);
    return c < 4096;
  }

  std::uint32_t max_chain_found() const override { return max_chain_; }
  bool fits_window(std::uint32_t) const override { return true; }
  HashAlgorithm hash_algorithm() const override { return {HashAlgorithm::Kind::Mul4ByteDual, 0, 0}; }

 private:
  void insert_single(const VellomarInput& cursor, std::uint32_t offset) override {
    const std::uint64_t room = remaining_from(cursor, offset);
    const std::uint32_t p = cursor.stream_position() + offset;
    // The 4-byte chain needs five bytes from the position and the 3-byte table four, so near the
    // end only the 3-byte table may be updated.
    if (room >= 5) tables_.insert(mul_4byte(bytes_at(cursor, offset)), p);
    if (room >= 4) last_3byte_[mul_3byte(bytes_at(cursor, offset))] = p;
  }

  void insert_all(const VellomarInput& cursor, std::uint32_t length) override {
    const std::uint64_t remaining = cursor.remaining();
    const std::uint32_t p = cursor.stream_position();
    if (length + 3 < remaining) {
      for (std::uint32_t k = 0; k < length; ++k) tables_.insert(mul_4byte(bytes_at(cursor, k)), p + k);
    }
    if (length + 2 < remaining) {
      for (std::uint32_t k = 0; k < length; ++k) last_3byte_[mul_3byte(bytes_at(cursor, k))] = p + k;
    }
  }

  ChainTables tables_;
  std::vector<std::uint32_t> last_3byte_;
  std::uint32_t max_chain_ = 0;
};

// A match finder without chains: one position per 12-bit hash. It explains a stream when nearly every
// match is the one its table holds.
class Hash12BitModel final : public PolicyModel {
 public:
  Hash12BitModel() : table_(4096, 0) {}

  bool match_depth(std::uint16_t distance, std::uint8_t, const VellomarInput& cursor) override {
    const std::uint32_t p = cursor.stream_position();
    if (p - table_[twelve_bit(bytes_at(cursor, 0))] == distance) {
      ++head_hits_;
    } else {
      ++other_hits_;
    }
    // Never drops itself during replay; its verdict comes only from max_chain_found.
    return true;
  }

  // Accepted when misses are fewer than one per 256 hits: 1000 hits allow 2 misses, since 1000/256
  // is 3. With no matches, 0 < 0 fails and 0xFFFFFFFF is reported.
  std::uint32_t max_chain_found() const override { return other_hits_ < head_hits_ / 256 ? 0 : 0xFFFFFFFF; }
  bool fits_window(std::uint32_t) const override { return true; }
  HashAlgorithm hash_algorithm() const override { return {HashAlgorithm::Kind::Hash12Bit, 0, 0}; }

 private:
  void insert_single(const VellomarInput& cursor, std::uint32_t offset) override {
    if (remaining_from(cursor, offset) < 4) return;
    table_[twelve_bit(bytes_at(cursor, offset))] = cursor.stream_position() + offset;
  }

  void insert_all(const VellomarInput& cursor, std::uint32_t length) override {
    if (length + 2 >= cursor.remaining()) return;
    for (std::uint32_t k = 0; k < length; ++k) table_[twelve_bit(bytes_at(cursor, k))] = cursor.stream_position() + k;
  }

  std::vector<std::uint32_t> table_;
  std::uint32_t head_hits_ = 0;
  std::uint32_t other_hits_ = 0;
};

std::unique_ptr<EstimatorChain> chain_model(HashAlgorithm::Kind kind, std::uint16_t mask = 0, std::uint32_t shift = 0) {
  return std::make_unique<ChainModel>(HashAlgorithm{kind, mask, shift});
}

}  // namespace

std::vector<std::unique_ptr<EstimatorChain>> make_estimator_candidates(std::uint32_t memory_level,
                                                                       std::uint32_t min_match_length) {
  std::vector<std::unique_ptr<EstimatorChain>> candidates;
  // A shortest match of 3 gets six candidates; any other value gets the three 4-byte chained
  // models.
  if (min_match_length == 3) {
    candidates.push_back(std::make_unique<Hash12BitModel>());
    candidates.push_back(chain_model(HashAlgorithm::Kind::ShiftXor, 0x7FFF, 5));
    candidates.push_back(chain_model(HashAlgorithm::Kind::ShiftXor, 0x7FF, 4));
    // The model of the stream's own memory level: mask and shift as zlib derives them.
    candidates.push_back(chain_model(HashAlgorithm::Kind::ShiftXor,
                                     static_cast<std::uint16_t>((128u << memory_level) - 1), (memory_level + 9) / 3));
    candidates.push_back(std::make_unique<Mul4ByteDualModel>());
    candidates.push_back(chain_model(HashAlgorithm::Kind::RandomTable));
  } else {
    candidates.push_back(chain_model(HashAlgorithm::Kind::Mul4Byte));
    candidates.push_back(chain_model(HashAlgorithm::Kind::Golden4Byte));
    candidates.push_back(chain_model(HashAlgorithm::Kind::Crc32c));
  }
  return candidates;
}

}  // namespace deflate_rebuild
