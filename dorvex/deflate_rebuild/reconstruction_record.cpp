/*
 * Packs a record's parameters and corrections into bytes and reads them back, field by field in
 * the order PredictorParameters declares. Writer and reader must walk the same sequence; the add
 * policy, lazy match and hash algorithm each carry trailing fields only for some kinds, and the
 * corrections come last as a byte string. Reading checks enumeration ranges, rejects bytes after
 * the corrections, and checks the window and chain limits before the record is built.
 */
#include "reconstruction_record.h"

#include "record_packing.h"

namespace deflate_rebuild {
namespace {

// Readers take an enumeration byte modulo its base; MatchMode and TreeMode fill all four values of
// base 4, while an add policy or hash algorithm can land past its count and is then rejected.
constexpr std::uint8_t mode_base = 4;
constexpr std::uint8_t add_policy_base = 6;
constexpr std::uint8_t hash_algorithm_base = 16;
constexpr std::uint8_t add_policy_count = 5;
constexpr std::uint8_t hash_algorithm_count = 8;

bool has_limit(AddPolicy::Kind kind) {
  return kind == AddPolicy::Kind::InsertFirst || kind == AddPolicy::Kind::InsertFirstLast;
}

void write_add_policy(PackedWriter& out, const AddPolicy& policy) {
  out.byte(static_cast<std::uint8_t>(policy.kind));
  // Only InsertFirst and InsertFirstLast carry a limit; the reader leaves it 0 for the other
  // kinds, the same as the default.
  if (has_limit(policy.kind)) out.u16(policy.limit);
}

AddPolicy read_add_policy(PackedReader& in) {
  const std::uint8_t value = in.enumeration(add_policy_base);
  if (value >= add_policy_count) throw_invalid_record();
  AddPolicy policy{static_cast<AddPolicy::Kind>(value), 0};
  if (has_limit(policy.kind)) policy.limit = in.u16();
  return policy;
}

void write_hash_algorithm(PackedWriter& out, const HashAlgorithm& hash) {
  out.byte(static_cast<std::uint8_t>(hash.kind));
  // Mask and shift follow only for ShiftXor; any other hash kind reads back with both 0.
  if (hash.kind == HashAlgorithm::Kind::ShiftXor) {
    out.u16(hash.mask);
    out.packed_u32(hash.shift);
  }
}

HashAlgorithm read_hash_algorithm(PackedReader& in) {
  const std::uint8_t value = in.enumeration(hash_algorithm_base);
  if (value >= hash_algorithm_count) throw_invalid_record();
  HashAlgorithm hash{static_cast<HashAlgorithm::Kind>(value), 0, 0};
  if (hash.kind == HashAlgorithm::Kind::ShiftXor) {
    hash.mask = in.u16();
    hash.shift = in.packed_u32();
  }
  return hash;
}

void write_lazy_match(PackedWriter& out, const std::optional<LazyMatch>& lazy) {
  // A presence flag, then both lengths only when lazy matching is set; a greedy compressor's
  // record has just the flag byte.
  out.flag(lazy.has_value());
  if (lazy) {
    out.u16(lazy->good_length);
    out.u16(lazy->max_lazy);
  }
}

std::optional<LazyMatch> read_lazy_match(PackedReader& in) {
  if (!in.flag()) return std::nullopt;
  LazyMatch lazy;
  lazy.good_length = in.u16();
  lazy.max_lazy = in.u16();
  return lazy;
}

ReconstructionRecord assemble_reconstruction_record(PredictorParameters parameters,
                                                    std::vector<std::uint8_t> corrections) {
  // Checked once the whole record is parsed, so a record over the limits throws the same
  // invalid-record error as a malformed one.
  if (parameters.window_bits > max_record_window_bits || parameters.max_chain > max_record_chain) {
    throw_invalid_record();
  }
  return ReconstructionRecord{parameters, std::move(corrections)};
}

}  // namespace

std::vector<std::uint8_t> write_reconstruction_record(const ReconstructionRecord& record) {
  const PredictorParameters& p = record.parameters;
  PackedWriter out;
  out.flag(p.reach_stream_start);
  out.flag(p.full_window_matches);
  out.packed_u32(p.window_bits);
  out.byte(static_cast<std::uint8_t>(p.match_mode));
  out.packed_u32(p.nice_length);
  write_add_policy(out, p.add_policy);
  out.u16(p.max_tokens);
  out.flag(p.zlib_compatible);
  out.packed_u32(p.max_len3_distance);
  write_lazy_match(out, p.lazy_match);
  out.packed_u32(p.max_chain);
  out.packed_u32(p.min_match_length);
  write_hash_algorithm(out, p.hash_algorithm);
  out.byte(static_cast<std::uint8_t>(p.tree_mode));
  out.byte_string(record.corrections);
  return out.take();
}

ReconstructionRecord read_reconstruction_record(std::span<const std::uint8_t> bytes) {
  PackedReader in(bytes);
  PredictorParameters p;
  p.reach_stream_start = in.flag();
  p.full_window_matches = in.flag();
  p.window_bits = in.packed_u32();
  // Taken modulo 4, so no value outside MatchMode's four can result.
  p.match_mode = static_cast<MatchMode>(in.enumeration(mode_base));
  p.nice_length = in.packed_u32();
  p.add_policy = read_add_policy(in);
  p.max_tokens = in.u16();
  p.zlib_compatible = in.flag();
  p.max_len3_distance = in.packed_u32();
  p.lazy_match = read_lazy_match(in);
  p.max_chain = in.packed_u32();
  p.min_match_length = in.packed_u32();
  p.hash_algorithm = read_hash_algorithm(in);
  p.tree_mode = static_cast<TreeMode>(in.enumeration(mode_base));
  std::vector<std::uint8_t> corrections = in.byte_string();
  // Bytes left after the corrections make the whole record invalid instead of being ignored.
  if (!in.at_end()) throw_invalid_record();
  return assemble_reconstruction_record(p, std::move(corrections));
}

}  // namespace deflate_rebuild
