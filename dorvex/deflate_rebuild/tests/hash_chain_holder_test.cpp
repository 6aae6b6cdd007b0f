// The replayed match finder: searches and their limits, the look-ahead, hop counts and their diagnostics,
// the dual chain's input rule, and chains that keep their window across rebases.
#include "chain_holder_kinds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "deflate/deflate_reader.h"
#include "hash_algorithm.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using testing::sample_text;
using testing::zlib_deflate;

// The shared base is a 15-bit window, nice length 258, chain limit 4096 and the shift-xor hash
// with mask 0x7FFF and shift 5. Other kinds keep the same mask and shift fields.
PredictorParameters chain_parameters(HashAlgorithm::Kind kind = HashAlgorithm::Kind::ShiftXor) {
  PredictorParameters p;
  p.window_bits = 15;
  p.nice_length = 258;
  p.max_chain = 4096;
  p.hash_algorithm = {kind, 0x7FFF, 5};
  return p;
}

// A plain text and a holder over it; diagnostics are collected instead of printed.
class ChainOver {
 public:
  ChainOver(std::string_view text, const PredictorParameters& parameters) {
    text_.data.assign(text.begin(), text.end());
    // The callback captures this, so a ChainOver must stay where it was built; copying is deleted
    // below for that reason.
    holder_ = new_hash_chain_holder(parameters, [this](std::string_view line) { diagnostics_ += line; });
  }
  ChainOver(const ChainOver&) = delete;
  ChainOver& operator=(const ChainOver&) = delete;

  // Inserts every position before `end` as a literal.
  void insert_until(std::uint32_t end) {
    // Each position is added singly, as a literal of length 1, in increasing order.
    for (std::uint32_t pos = 0; pos < end; ++pos) holder_->update_hash_with_policy(1, at(pos));
  }
  VellomarInput at(std::uint32_t pos) const { return VellomarInput(text_, pos); }
  HashChainHolder& holder() { return *holder_; }
  const std::string& diagnostics() const { return diagnostics_; }

 private:
  PlainText text_;
  std::unique_ptr<HashChainHolder> holder_;
  std::string diagnostics_;
};

std::string result_text(const MatchResult& result) { return result.debug_form(); }

std::string success(std::uint32_t length, std::uint16_t dist) {
  // The reference stores the length minus 3, so Deflate's lengths 3..258 fit in a byte.
  return MatchResult{MatchResult::Kind::Success, {static_cast<std::uint8_t>(length - 3), dist}}.debug_form();
}

TEST(HashChainHolder, MatchTokenSearchesWithinItsLimits) {
  const std::string z240(240, 'z');
  const std::string z241(241, 'z');
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t cursor;
    std::uint32_t prev_len;
    std::uint32_t max_depth;
    void (*adjust)(PredictorParameters&);
    std::string expected;
  };
  const auto none = [](PredictorParameters&) {};
  // In "xabcdefQQabcQQabcdef" the cursor at 14 has candidates at 9 (3 bytes, distance 5) and at 1
  // (6 bytes, distance 13). Without limits the longer one wins; depth 1 or nice length 3 stops at
  // the nearer. In the last case the only 4-byte candidate lies 251 back, past the later limit of
  // 250, so the 3-byte candidate at distance 6 is taken.
  const Case cases[] = {
      {"empty chain", "xabcabc", 4, 0, 0, nullptr, "NoMoreMatchesFound"},
      {"fewer than 3 bytes", "xabcab", 4, 0, 0, none, "NoInput"},
      {"prev_len 258", "xabcabc", 4, 258, 0, none, "NoInput"},
      {"nearest of equal length", "xabcdQabcdRabcd", 11, 0, 0, none, success(4, 5)},
      {"no depth limit", "xabcdefQQabcQQabcdef", 14, 0, 0, none, success(6, 13)},
      {"depth 1", "xabcdefQQabcQQabcdef", 14, 0, 1, none, success(3, 5)},
      {"nice ends the search", "xabcdefQQabcQQabcdef", 14, 0, 0, [](PredictorParameters& p) { p.nice_length = 3; },
       success(3, 5)},
      {"stream start unreachable", "abcXabc", 4, 0, 0, none, "NoMoreMatchesFound"},
      {"stream start reachable", "abcXabc", 4, 0, 0, [](PredictorParameters& p) { p.reach_stream_start = true; },
       success(3, 4)},
      {"distance one only", "xabcabcabc", 7, 0, 0,
       [](PredictorParameters& p) { p.match_mode = MatchMode::DistanceOne; }, "NoMoreMatchesFound"},
      {"literals only", "xabcabc", 4, 0, 0, [](PredictorParameters& p) { p.match_mode = MatchMode::LiteralsOnly; },
       "NoMoreMatchesFound"},
      {"stored only", "xabcabc", 4, 0, 0, [](PredictorParameters& p) { p.match_mode = MatchMode::StoredOnly; },
       "NoMoreMatchesFound"},
      // Window 512: the first candidate may lie 251 back, later ones 250.
      {"first at its limit", "xabc" + std::string(248, 'z') + "abc", 252, 0, 0,
       [](PredictorParameters& p) { p.window_bits = 9; }, success(3, 251)},
      {"first beyond its limit", "xabc" + std::string(249, 'z') + "abc", 253, 0, 0,
       [](PredictorParameters& p) { p.window_bits = 9; }, "NoMoreMatchesFound"},
      {"later at its limit", "xabcd" + z240 + "abcQzzabcd", 251, 0, 0,
       [](PredictorParameters& p) { p.window_bits = 9; }, success(4, 250)},
      {"later beyond its limit", "xabcd" + z241 + "abcQzzabcd", 252, 0, 0,
       [](PredictorParameters& p) { p.window_bits = 9; }, success(3, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PredictorParameters parameters = chain_parameters();
    if (c.adjust != nullptr) c.adjust(parameters);
    ChainOver chain(c.text, parameters);
    // Only cases with an adjust function get positions inserted before the cursor. The "empty
    // chain" case has none, so it searches an empty chain.
    if (c.adjust != nullptr) chain.insert_until(c.cursor);
    EXPECT_EQ(result_text(chain.holder().match_token(c.prev_len, c.max_depth, chain.at(c.cursor))), c.expected);
  }
}

TEST(HashChainHolder, LookAheadSeesTheCursorsOwnPositionFirst) {
  ChainOver chain("x" + std::string(20, 'a'), chain_parameters());
  chain.insert_until(2);
  // Position 1 (distance 2 from the next position) matches as long; only the cursor's own comes first.
  EXPECT_EQ(result_text(chain.holder().match_token_next(3, 1, chain.at(2))), success(18, 1));
  // With prev_len 18 and only 18 bytes left from position 3, no longer match can exist, so the
  // search reports NoInput.
  EXPECT_EQ(result_text(chain.holder().match_token_next(18, 0, chain.at(2))), "NoInput");
}

TEST(HashChainHolder, HopsCountEquallyLongCandidatesUpToTheTarget) {
  ChainOver chain("x" + std::string(600, 'a'), chain_parameters());
  chain.insert_until(300);
  // Every nearer candidate matches all 258 bytes too.
  const std::uint32_t hops = chain.holder().calculate_hops({255, 10}, chain.at(300));
  EXPECT_EQ(hops, 10u);
  // A target of length 258 and 10 hops lands at distance 10 again.
  EXPECT_EQ(chain.holder().hop_match(258, hops, chain.at(300)), 10u);
  // 299 hops reach position 1, the farthest inserted 'a', at distance 299.
  EXPECT_EQ(chain.holder().hop_match(258, 299, chain.at(300)), 299u);
}

// The dual chain searches with 3 bytes: a 3-byte match in the last three bytes comes from the 3-byte head.
// Stored reconstruction data depends on this rule.
TEST(HashChainHolder, DualChainSearchesTheLastThreeBytes) {
  const std::string text = "xabcdefghabc";
  ChainOver dual(text, chain_parameters(HashAlgorithm::Kind::Mul4ByteDual));
  dual.insert_until(9);
  // Position 1 holds "abc" 8 back. Only three bytes remain from 9, so this match comes from the
  // 3-byte chain.
  EXPECT_EQ(result_text(dual.holder().match_token(0, 16, dual.at(9))), success(3, 8));
  // That candidate is reached in one hop.
  EXPECT_EQ(dual.holder().calculate_hops({0, 8}, dual.at(9)), 1u);
  EXPECT_EQ(dual.holder().hop_match(3, 1, dual.at(9)), 8u);

  ChainOver single(text, chain_parameters(HashAlgorithm::Kind::Mul4Byte));
  single.insert_until(9);
  // The single 4-byte chain needs four bytes, so with three left it reports NoInput.
  EXPECT_EQ(result_text(single.holder().match_token(0, 16, single.at(9))), "NoInput");
}

// Returns the thrown error's exit code and stores the first line of its message. A test failure is
// recorded when nothing is thrown.
ExitCode failure_code(const std::function<void()>& operation, std::string& message) {
  try {
    operation();
  } catch (const VellomarErrorInternal& error) {
    message = error.message().substr(0, error.message().find('\n'));
    return error.exit_code();
  }
  ADD_FAILURE() << "no failure";
  return ExitCode::GeneralFailure;
}

TEST(HashChainHolder, MissedHopTargetsWriteTheirDiagnostics) {
  const std::string text = "xabcyabczabc";
  ChainOver chain(text, chain_parameters());
  // Only position 5 is inserted, so the chain for the cursor's "abc" at 9 holds one entry, at
  // distance 4, which the diagnostics list.
  chain.holder().update_hash_with_policy(1, chain.at(5));
  std::string message;
  const auto hops = [&](DeflateTokenReference target) {
    return failure_code([&] { chain.holder().calculate_hops(target, chain.at(9)); }, message);
  };
  // Distance 8 points at position 1, whose "abc" matches but was never inserted.
  EXPECT_EQ(hops({0, 8}), ExitCode::MatchNotFound);
  EXPECT_EQ(message, "no match found");
  // The hash is recomputed from the cursor's bytes, so the expected line follows whatever value
  // shift-xor gives.
  const std::uint16_t hash = hash_shift_xor(std::span<const std::uint8_t, 3>(
                                                reinterpret_cast<const std::uint8_t*>(text.data()) + 9, 3),
                                            0x7FFF, 5);
  EXPECT_EQ(chain.diagnostics(),
            "tried to match DeflateTokenReference { len: 3, dist: 8 } at input: VellomarInput { data: PlainText { "
            "prefix_length: 0, pos_offset:0 data: len=12 }, pos: 9 }\nhash " +
                std::to_string(hash) + "\n dist = 4\n");

  // Distance 6 points at "cya", whose bytes differ from the cursor's, and the holder reports this
  // as a dictionary out of sync.
  EXPECT_EQ(hops({0, 6}), ExitCode::MatchNotFound);
  EXPECT_EQ(message, "dictionary out of sync for DeflateTokenReference { len: 3, dist: 6 }");
  // A length field of 1 means 4 bytes, one more than remain at position 9.
  EXPECT_EQ(hops({1, 4}), ExitCode::InvalidDeflate);
  EXPECT_EQ(message, "max_len < target_reference.len()");
}

TEST(HashChainHolder, HopMatchFailures) {
  ChainOver chain("xabcyabc", chain_parameters());
  chain.insert_until(5);
  std::string message;
  const auto hop = [&](std::uint32_t length, std::uint32_t hops) {
    return failure_code([&] { chain.holder().hop_match(length, hops, chain.at(5)); }, message);
  };
  // The only candidate, position 1, is one hop back at distance 4.
  EXPECT_EQ(chain.holder().hop_match(3, 1, chain.at(5)), 4u);
  // Four bytes are asked for, but only three remain from position 5.
  EXPECT_EQ(hop(4, 1), ExitCode::RecompressFailed);
  EXPECT_EQ(message, "not enough data left to match");
  // Zero hops, a second hop past the single candidate, and a length below 3 all find nothing.
  for (const auto& [length, hops] : {std::pair{3u, 0u}, {3u, 2u}, {2u, 1u}}) {
    EXPECT_EQ(hop(length, hops), ExitCode::RecompressFailed);
    EXPECT_EQ(message, "no match found");
  }
  ChainOver none("xabcyabc", PredictorParameters{});
  // A holder built from default parameters refuses hop_match with its own message.
  EXPECT_EQ(failure_code([&] { none.holder().hop_match(3, 1, none.at(5)); }, message), ExitCode::RecompressFailed);
  EXPECT_EQ(message, "not implemented");
}

// Every reference of a real stream that a chain kind can hold is counted and found again at its distance.
TEST(HashChainHolder, HopCountsGiveBackTheDistancesOfRealStreams) {
  const auto plain = sample_text(70000, 12);
  // 70000 bytes of sample text compressed by zlib give real references to replay.
  const auto stream = zlib_deflate(plain, {6, 15, 8, 0, 0});
  PlainText text;
  const auto read = read_deflate_stream(stream, text, 1u << 30);
  const HashAlgorithm::Kind kinds[] = {HashAlgorithm::Kind::ShiftXor,    HashAlgorithm::Kind::Hash12Bit,
                                       HashAlgorithm::Kind::Mul4Byte,    HashAlgorithm::Kind::Mul4ByteDual,
                                       HashAlgorithm::Kind::Golden4Byte, HashAlgorithm::Kind::RandomTable,
                                       HashAlgorithm::Kind::Crc32c};
  for (const auto kind : kinds) {
    SCOPED_TRACE("hash kind " + std::to_string(static_cast<int>(kind)));
    PredictorParameters parameters = chain_parameters(kind);
    if (kind == HashAlgorithm::Kind::ShiftXor) parameters.hash_algorithm = {kind, 0x3FFF, 4};
    const auto holder = new_hash_chain_holder(parameters);
    // A four-byte hash cannot hold a 3-byte reference, so those references are skipped for these
    // kinds.
    const bool four_bytes = kind == HashAlgorithm::Kind::Mul4Byte || kind == HashAlgorithm::Kind::Mul4ByteDual ||
                            kind == HashAlgorithm::Kind::Golden4Byte || kind == HashAlgorithm::Kind::Crc32c;
    VellomarInput cursor(text);
    std::uint32_t checked = 0;
    std::uint32_t mismatched = 0;
    for (const auto& block : read.blocks) {
      // Every block is taken as dynamic; std::get throws if the reader returns another kind.
      for (const auto& token : std::get<DynamicBlock>(block.contents).tokens) {
        std::uint32_t length = 1;
        if (token.is_reference()) {
          const DeflateTokenReference target = token.as_reference();
          length = target.length();
          if (!four_bytes || length >= 4) {
            // Counting the hops to each real reference and then walking that many hops must give
            // back the reference's distance.
            const std::uint32_t hops = holder->calculate_hops(target, cursor);
            mismatched += holder->hop_match(length, hops, cursor) != target.dist;
            ++checked;
          }
        }
        // Every token, reference or literal, adds its positions and moves the cursor, so the chain
        // stays level with the text.
        holder->update_hash_with_policy(length, cursor);
        cursor.advance(length);
      }
    }
    // Requiring at least 1000 checks keeps the test from passing on only a handful of references.
    EXPECT_GT(checked, 1000u);
    EXPECT_EQ(mismatched, 0u);
  }
}

TEST(HashChainHolder, RebasedChainsKeepTheWholeWindow) {
  // A fixed seed gives the same random text on every run.
  std::mt19937 random(5);
  std::string text(100000, '\0');
  for (auto& c : text) c = static_cast<char>(random());
  // Copies reaching back exactly a window, just after the first and the second rebase, behind nearer
  // candidates that share their first three bytes, so the walk follows links the rebase moved.
  const std::uint32_t cursors[] = {65100, 97400};
  for (const auto cursor : cursors) {
    const std::string pattern = text.substr(cursor - 32768, 10);
    for (std::uint32_t near = cursor - 30000; near < cursor; near += 3000) text.replace(near, 3, pattern.substr(0, 3));
    text.replace(cursor, 10, pattern);
  }
  ChainOver chain(text, chain_parameters());
  std::uint32_t inserted = 0;
  for (const auto cursor : cursors) {
    // inserted carries over between the two cursors, so each position is added exactly once and in
    // order.
    for (; inserted < cursor; ++inserted) chain.holder().update_hash_with_policy(1, chain.at(inserted));
    // A length field of 7 means 10 bytes. The planted near copies share only three bytes, so the
    // target 32768 back is the first candidate of full length, one hop away.
    const std::uint32_t hops = chain.holder().calculate_hops({7, 32768}, chain.at(cursor));
    EXPECT_EQ(hops, 1u);
    // That single hop must lead back exactly 32768 bytes, a full window.
    EXPECT_EQ(chain.holder().hop_match(10, hops, chain.at(cursor)), 32768u);
  }
}

}  // namespace
}  // namespace deflate_rebuild
