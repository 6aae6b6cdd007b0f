// The reconstruction record of one Deflate stream: the parameters of the compressor that made it and the
// range-coded corrections that make the replay exact. Its packed bytes are stored inside archives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hash_algorithm.h"

namespace deflate_rebuild {

enum class MatchMode : std::uint8_t { Normal = 0, DistanceOne = 1, LiteralsOnly = 2, StoredOnly = 3 };

enum class TreeMode : std::uint8_t { DynamicOnly = 0, SomeFixed = 1, FixedOnly = 2, StoredOnly = 3 };

// Which positions of a token the compressor inserts into its hash chains.
struct AddPolicy {
  enum class Kind : std::uint8_t {
    InsertAll = 0,
    InsertFirst = 1,      // all positions up to `limit` long tokens, else the first
    InsertFirstLast = 2,  // all positions up to `limit` long tokens, else the first and the last
    InsertFirst4K = 3,
    InsertFirst32K = 4,
  };
  Kind kind = Kind::InsertAll;
  std::uint16_t limit = 0;  // InsertFirst and InsertFirstLast only

  bool operator==(const AddPolicy&) const = default;
};

struct LazyMatch {
  std::uint16_t good_length = 0;
  std::uint16_t max_lazy = 0;

  bool operator==(const LazyMatch&) const = default;
};

// In packing order.
struct PredictorParameters {
  bool reach_stream_start = false;
  bool full_window_matches = false;
  std::uint32_t window_bits = 0;  // at most 15
  MatchMode match_mode = MatchMode::Normal;
  std::uint32_t nice_length = 0;
  AddPolicy add_policy;
  std::uint16_t max_tokens = 0;
  bool zlib_compatible = false;
  std::uint32_t max_len3_distance = 0;
  std::optional<LazyMatch> lazy_match;  // absent for greedy compressors
  std::uint32_t max_chain = 0;          // at most 4096
  std::uint32_t min_match_length = 0;
  HashAlgorithm hash_algorithm;
  TreeMode tree_mode = TreeMode::DynamicOnly;

  bool operator==(const PredictorParameters&) const = default;
};

struct ReconstructionRecord {
  PredictorParameters parameters;
  std::vector<std::uint8_t> corrections;

  bool operator==(const ReconstructionRecord&) const = default;
};

// Largest window and chain a record may ask for: hostile records must not make a rebuild allocate or search
// beyond what any real compressor uses.
inline constexpr std::uint32_t max_record_window_bits = 15;
inline constexpr std::uint32_t max_record_chain = 4096;

std::vector<std::uint8_t> write_reconstruction_record(const ReconstructionRecord& record);

// Throws VellomarErrorInternal with code InvalidCompressedWrapper when the bytes end early, hold an invalid
// header or enumeration value, ask for more than the limits above, or go on after the corrections.
ReconstructionRecord read_reconstruction_record(std::span<const std::uint8_t> bytes);

}  // namespace deflate_rebuild
