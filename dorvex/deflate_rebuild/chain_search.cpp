/*
 * Shared chain-holder logic: maps cursor positions to search spots whose 16-bit stored positions
 * are offsets from a movable base, and inserts positions following the parameters' add policy,
 * rebasing the chains when positions outgrow the tables. It walks the candidates each hash kind
 * supplies, either to find the longest match within depth and distance limits or to count hops.
 * calculate_hops counts full-length matches up to a target's distance, and hop_match returns the
 * distance of the n-th such match; both walk the same candidates under the same limit, so a count
 * from one is turned back into a distance by the other. A missed hop target has its chain written
 * to the diagnostics output before the throw.
 */
#include "chain_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "insertion_plan.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// Distance limits below the window: one lower for candidates after the first, as in the compressor replayed.
constexpr std::uint32_t first_candidate_margin = 261;
// With a 32 KiB window, the first candidate may be up to 32768 - 261 = 32507 back, and later
// candidates up to 32506 back.
constexpr std::uint32_t later_candidate_margin = 262;
// Caps the candidates calculate_hops examines; reaching the cap counts as missing the target.
constexpr std::uint32_t max_hop_walk = 65535;

// Yields `first` once when it is nonzero, then `start` and its chain predecessors. Stored position
// 0 ends every walk, so a candidate stored as 0 is never examined.
class CandidateCursor {
 public:
  explicit CandidateCursor(const CandidateWalk& walk)
      : walk_(walk), current_(walk.first != 0 ? walk.first : walk.start), in_first_(walk.first != 0) {}

  std::uint16_t current() const { return current_; }

  void advance() {
    if (in_first_) {
      in_first_ = false;
      current_ = walk_.start;
      return;
    }
    const std::uint16_t next = walk_.chain->prev(current_);
    // Chains link to older positions only, so every walk ends.
    check_internal(next < current_, "hash chain links forward");
    current_ = next;
  }

 private:
  CandidateWalk walk_;
  std::uint16_t current_;
  bool in_first_;
};

// Computed in 64 bits so that a prev_len near the 32-bit maximum cannot wrap. For example, k 3 and
// prev_len 5 need 6 bytes left, while prev_len 0 needs 3.
bool too_short(const SearchSpot& spot, std::uint32_t prev_len, std::uint32_t k) {
  return spot.max_len() < std::max<std::uint64_t>(std::uint64_t{prev_len} + 1, k);
}

// Requiring distance <= index keeps `spot.bytes - distance` inside the plain text for the byte
// comparisons that follow.
std::uint32_t distance_to(const SearchSpot& spot, std::uint16_t candidate) {
  check_internal(candidate < spot.stored, "chain candidate at or after the searched position");
  const std::uint32_t distance = spot.stored - candidate;
  check_internal(distance <= spot.index, "chain candidate before the plain text");
  return distance;
}

bool bytes_equal(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t offset, std::size_t count) {
  return std::memcmp(a + offset, b + offset, count) == 0;
}

// The form the diagnostics print, with the match length itself rather than its stored form.
std::string target_text(const DeflateTokenReference& target) {
  return "DeflateTokenReference { len: " + std::to_string(target.length()) + ", dist: " + std::to_string(target.dist) +
         " }";
}

}  // namespace

// The window is 2^window_bits bytes, and the check bounds it at 32 KiB.
ChainHolderBase::ChainHolderBase(const PredictorParameters& parameters, DiagnosticsOutput diagnostics)
    : parameters_(parameters), window_size_(0), diagnostics_(std::move(diagnostics)) {
  check_internal(parameters.window_bits <= max_record_window_bits, "window beyond 32 KiB");
  window_size_ = 1u << parameters.window_bits;
}

// With the initial base of -8, stream position 0 is stored as 8, which keeps real positions off
// the stored value 0 that ends walks.
std::uint16_t ChainHolderBase::stored_position(std::uint32_t position) const {
  const std::int64_t stored = std::int64_t{position} - base_;
  check_internal(stored >= 0 && stored < chain_table_size, "position outside the chain tables");
  return static_cast<std::uint16_t>(stored);
}

// The index may equal the text size, which leaves 0 bytes remaining; the stored position must
// still fit the tables.
SearchSpot ChainHolderBase::spot_at(const VellomarInput& cursor, std::uint32_t ahead) const {
  const auto& data = cursor.text().data;
  const std::uint64_t index = std::uint64_t{cursor.pos()} + ahead;
  check_internal(index <= data.size(), "cursor beyond the plain text");
  SearchSpot spot;
  spot.bytes = data.data() + index;
  spot.index = static_cast<std::uint32_t>(index);
  spot.remaining = static_cast<std::uint32_t>(data.size() - index);
  spot.position = cursor.stream_position() + ahead;
  spot.stored = stored_position(spot.position);
  return spot;
}

void ChainHolderBase::update_hash_with_policy(std::uint32_t length, const VellomarInput& cursor) {
  const std::uint32_t position = cursor.stream_position();
  const InsertionPlan plan = positions_to_insert(parameters_.add_policy, position, length);
  for (std::uint32_t r = 0; r < plan.run_count; ++r) {
    const InsertionRun& run = plan.runs[r];
    check_internal(run.count <= max_update_hash_batch, "insertion run too long");
    const std::uint32_t run_position = position + run.offset;
    // At most one rebase happens per run. rebase_chains runs before base_ moves, and without it
    // stored_position would fail its range check once positions pass the threshold.
    if (std::int64_t{run_position} - base_ >= rebase_threshold) {
      rebase_chains();
      base_ += rebase_step;
    }
    const std::uint16_t first = stored_position(run_position);
    check_internal(std::uint32_t{first} + run.count <= chain_table_size, "insertion run beyond the chain tables");
    // The text index is offset like the stream position, and insert_run clamps the count near the
    // text's end.
    insert_run(cursor.text(), cursor.pos() + run.offset, first, run.count);
  }
}

MatchResult ChainHolderBase::search(const CandidateWalk& walk, const SearchSpot& spot, std::uint32_t prev_len,
                                    std::uint32_t max_depth) const {
  // Unsigned 32-bit throughout, as in the compressor: at position 0, to_start wraps and the margins rule.
  const std::uint32_t to_start = parameters_.reach_stream_start ? spot.position : spot.position - 1;
  std::uint32_t first_limit = 0;
  std::uint32_t later_limit = 0;
  // Full-window mode bypasses the match mode, and both candidate kinds share one limit.
  if (parameters_.full_window_matches) {
    first_limit = later_limit = std::min(to_start, window_size_);
  } else {
    switch (parameters_.match_mode) {
      case MatchMode::LiteralsOnly:
      case MatchMode::StoredOnly:
        // These modes produce no references, so no chain is walked.
        return {MatchResult::Kind::NoMoreMatchesFound, {}};
      case MatchMode::DistanceOne:
        first_limit = later_limit = 1;
        break;
      case MatchMode::Normal:
        first_limit = std::min(to_start, window_size_ - first_candidate_margin);
        later_limit = std::min(to_start, window_size_ - later_candidate_margin);
        break;
    }
  }
  const std::uint32_t max_len = spot.max_len();
  const std::uint32_t nice = std::min(max_len, parameters_.nice_length);
  // A match must beat both prev_len and 2, so it needs at least 3 bytes; with prev_len 4, only
  // length 5 or more replaces the result.
  std::uint32_t best_len = std::max(prev_len, 2u);
  std::optional<DeflateTokenReference> best;
  std::uint32_t depth = max_depth;
  bool first = true;
  for (CandidateCursor candidates(walk); candidates.current() != 0; candidates.advance()) {
    const std::uint32_t distance = distance_to(spot, candidates.current());
    // The first candidate examined is held to the first limit and all later ones to the other; the
    // walk ends at the first candidate past its limit.
    if (distance > (first ? first_limit : later_limit)) break;
    first = false;
    const std::uint8_t* candidate = spot.bytes - distance;
    // Cheap tests on the bytes a longer match needs; they only skip candidates that could not win.
    const bool worth_comparing = best ? bytes_equal(spot.bytes, candidate, best_len - 3, 4)
                                      : bytes_equal(spot.bytes, candidate, prev_len > 0 ? prev_len - 1 : 0, 2);
    if (worth_comparing) {
      const std::uint32_t length = match_length(max_len, candidate, spot.bytes);
      if (length > best_len) {
        // Stored as length minus 3. The distance fits 16 bits because the limits never exceed the
        // 32 KiB window.
        best = DeflateTokenReference{static_cast<std::uint8_t>(length - 3), static_cast<std::uint16_t>(distance)};
        best_len = length;
        // nice is at most max_len, so a match using every remaining byte also ends the search.
        if (length >= nice) break;
      }
    }
    // A max_depth of 0 wraps here and sets no limit.
    if (--depth == 0) break;
  }
  if (!best) return {MatchResult::Kind::NoMoreMatchesFound, {}};
  return {MatchResult::Kind::Success, *best};
}

MatchResult ChainHolderBase::match_token(std::uint32_t prev_len, std::uint32_t max_depth, const VellomarInput& cursor) {
  const SearchSpot spot = spot_at(cursor, 0);
  // NoInput covers both a text too short to beat prev_len and one too short for the hash.
  if (too_short(spot, prev_len, search_bytes())) return {MatchResult::Kind::NoInput, {}};
  return search(candidates_at(spot), spot, prev_len, max_depth);
}

MatchResult ChainHolderBase::match_token_next(std::uint32_t prev_len, std::uint32_t max_depth,
                                              const VellomarInput& cursor) {
  // Checked first because spot_at(cursor, 1) would fail its range check at the end of the text.
  if (cursor.at_end()) return {MatchResult::Kind::NoInput, {}};
  const SearchSpot next = spot_at(cursor, 1);
  if (too_short(next, prev_len, look_ahead_bytes())) return {MatchResult::Kind::NoInput, {}};
  return search(look_ahead_candidates(next), next, prev_len, max_depth);
}

// The target itself matches full length, so it counts as a hop. For example, with candidates at
// distances 4, 9 and 20 where 4 and 20 match target length, a target at 20 gives 2, and hop_match
// with 2 hops returns 20.
std::uint32_t ChainHolderBase::calculate_hops(const DeflateTokenReference& target, const VellomarInput& cursor) {
  const SearchSpot spot = spot_at(cursor, 0);
  const std::uint32_t length = target.length();
  // A reference longer than the rest of the text cannot come from a well-formed stream.
  if (spot.max_len() < length) throw vellomar_error(ExitCode::InvalidDeflate, "max_len < target_reference.len()");
  const std::uint32_t limit = std::min(spot.position, window_size_);
  std::uint32_t count = 0;
  std::uint32_t steps = 0;
  for (CandidateCursor candidates(candidates_at(spot)); candidates.current() != 0; candidates.advance()) {
    const std::uint32_t distance = distance_to(spot, candidates.current());
    if (distance > limit) break;
    if (match_length(length, spot.bytes - distance, spot.bytes) >= length) ++count;
    // Reaching or passing the target's distance ends the count; only an exact hit returns.
    if (distance >= target.dist) {
      if (distance == target.dist) return count;
      break;
    }
    if (++steps == max_hop_walk) break;
  }
  report_missed_target(target, cursor, spot);
  throw vellomar_error(ExitCode::MatchNotFound, "no match found");
}

// Lengths below 3 and a hops of 0 reach no return and end in the throw.
std::uint32_t ChainHolderBase::hop_match(std::uint32_t length, std::uint32_t hops, const VellomarInput& cursor) {
  const SearchSpot spot = spot_at(cursor, 0);
  if (spot.max_len() < length) throw vellomar_error(ExitCode::RecompressFailed, "not enough data left to match");
  if (length >= 3) {
    const std::uint32_t limit = std::min(spot.position, window_size_);
    std::uint32_t count = 0;
    for (CandidateCursor candidates(candidates_at(spot)); candidates.current() != 0; candidates.advance()) {
      const std::uint32_t distance = distance_to(spot, candidates.current());
      if (distance > limit) break;
      if (match_length(length, spot.bytes - distance, spot.bytes) >= length && ++count == hops) return distance;
    }
  }
  throw vellomar_error(ExitCode::RecompressFailed, "no match found");
}

// Writes nothing when the hash kind names no head. Otherwise the target and cursor are written,
// and a throw follows if the text itself lacks the target. Only then are the chain's distances
// from the head listed, up to the first one past the target.
void ChainHolderBase::report_missed_target(const DeflateTokenReference& target, const VellomarInput& cursor,
                                           const SearchSpot& spot) const {
  const std::optional<DiagnosticHead> head = diagnostic_head(spot);
  if (!head) return;
  diagnostics_("tried to match " + target_text(target) + " at input: " + cursor.debug_form() + "\n");
  const std::uint32_t length = target.length();
  // A distance of 0, one reaching before the text, or differing bytes mean the dictionary, not the
  // chain walk, is at fault.
  if (target.dist == 0 || target.dist > spot.index || !bytes_equal(spot.bytes, spot.bytes - target.dist, 0, length)) {
    throw vellomar_error(ExitCode::MatchNotFound, "dictionary out of sync for " + target_text(target));
  }
  if (head->chain == nullptr) return;
  diagnostics_("hash " + std::to_string(head->hash) + "\n");
  const CandidateWalk walk{0, head->chain, head->chain->head(head->hash)};
  for (CandidateCursor candidates(walk); candidates.current() != 0; candidates.advance()) {
    const std::uint32_t distance = distance_to(spot, candidates.current());
    diagnostics_(" dist = " + std::to_string(distance) + "\n");
    if (distance > target.dist) break;
  }
}

// Example: a text of 10 bytes, index 5, n 4 and k 3 leave 5 bytes, so only positions 5 to 7 can
// read 3 bytes and 3 is returned. With fewer than k - 1 bytes left, nothing is inserted.
std::uint32_t clamp_run(const PlainText& text, std::uint32_t index, std::uint32_t n, std::uint32_t k) {
  check_internal(index <= text.data.size(), "insertion beyond the plain text");
  const std::uint64_t available = text.data.size() - index;
  if (available > std::uint64_t{n} + k - 1) return n;
  return available >= k - 1 ? static_cast<std::uint32_t>(available - (k - 1)) : 0;
}

}  // namespace deflate_rebuild
