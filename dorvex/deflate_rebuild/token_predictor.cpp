/*
 * Replays a compressor's decisions over the plain text to turn a real Deflate block into
 * corrections, and to turn corrections back into the block. predict_block and repredict_block walk
 * a block in the same order: block type, then the stored length or the token count, then for each
 * token a literal-or-reference flip and any length and hop corrections. Dynamic blocks then get
 * their tree corrections, and every block ends with the final flag. Both sides share state in the
 * hash chain holder and the cached lazy match. After each token, settle inserts its positions and
 * advances the cursor, so both sides search the same chains at every step.
 */
#include "token_predictor.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "chain_holder_kinds.h"
#include "correction_exchange.h"
#include "tree_predictor.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// Block types as the prediction numbers them.
constexpr std::int64_t dynamic_type = 0;
constexpr std::int64_t stored_type = 1;
constexpr std::int64_t fixed_type = 2;

// This is the largest stored length Deflate allows: a full 65535-byte stored block needs a
// difference of 0, and a 100-byte one needs -65435.
constexpr std::int64_t predicted_stored_length = 0xFFFF;
constexpr std::uint32_t fallback_search_depth = 4096;
constexpr std::uint32_t page_size = 4096;
// Under InsertFirst4K no match is predicted past this offset in a page: position 8190 gives 8190 %
// 4096 = 4094, which is more than 4092.
constexpr std::uint32_t last_matched_in_page = 4092;
constexpr std::uint32_t shortest_match = 3;

// Both dynamic modes, SomeFixed included, predict dynamic, so a fixed block there records a
// BlockType difference of 2 (2 - 0).
std::int64_t predicted_block_type(TreeMode mode) {
  switch (mode) {
    case TreeMode::FixedOnly:
      return fixed_type;
    case TreeMode::StoredOnly:
      return stored_type;
    case TreeMode::DynamicOnly:
    case TreeMode::SomeFixed:
      break;
  }
  return dynamic_type;
}

std::int64_t block_type(const DeflateBlock& block) {
  if (std::holds_alternative<StoredBlock>(block.contents)) return stored_type;
  if (std::holds_alternative<FixedBlock>(block.contents)) return fixed_type;
  return dynamic_type;
}

// A nonzero correction reverses the prediction.
bool flipped(RangeDecoder& decoder, CorrectionKind kind) { return decoder.read_correction(kind) != 0; }

// Adds a context line to an error passing through.
[[noreturn]] void forward(const VellomarErrorInternal& error, const std::string& context,
                          const SourcePlace& place = SourcePlace::current()) {
  // The forwarded error keeps the exit code and puts the context after the message. The place
  // defaults to the caller's, so the message reads from the cause outward.
  VellomarErrorInternal forwarded(error.exit_code(), error.message() + "\n" + context);
  append_error_context(forwarded, place);
  throw forwarded;
}

// Stored blocks have no tokens; predict_block calls this only after ruling out StoredBlock.
const std::vector<DeflateToken>* tokens_of(const DeflateBlock& block) {
  if (const auto* fixed = std::get_if<FixedBlock>(&block.contents)) return &fixed->tokens;
  if (const auto* dynamic = std::get_if<DynamicBlock>(&block.contents)) return &dynamic->tokens;
  return nullptr;
}

std::uint32_t token_length(const DeflateToken& token) {
  return token.is_reference() ? token.as_reference().length() : 1;
}

}  // namespace

TokenPredictor::TokenPredictor(const PredictorParameters& parameters, DiagnosticsOutput diagnostics)
    : parameters_(parameters),
      holder_(new_hash_chain_holder(parameters, std::move(diagnostics))),
      max_tokens_(parameters.max_tokens) {}

// The holder is given the cursor at the token's start, before it advances. If a byte skipped this,
// later searches would run on different chains than the ones the other side sees.
void TokenPredictor::settle(std::uint32_t length, VellomarInput& cursor) {
  holder_->update_hash_with_policy(length, cursor);
  cursor.advance(length);
}

std::optional<DeflateTokenReference> TokenPredictor::predict_token(const VellomarInput& cursor) {
  const std::uint32_t position = cursor.stream_position();
  // A cached match waits through positions where no match is possible.
  if (position == 0 || cursor.remaining() < shortest_match ||
      (parameters_.add_policy.kind == AddPolicy::Kind::InsertFirst4K && position % page_size > last_matched_in_page)) {
    return std::nullopt;
  }
  // A cached look-ahead match replaces the search here, then still goes through the length-3
  // distance rule and the lazy check.
  std::optional<DeflateTokenReference> candidate = cached_;
  cached_.reset();
  if (!candidate) {
    const MatchResult found = holder_->match_token(0, parameters_.max_chain, cursor);
    if (!found.found()) return std::nullopt;
    candidate = found.reference;
  }
  const std::uint32_t length = candidate->length();
  // Length-3 matches farther than max_len3_distance are predicted as literals.
  if (length == shortest_match && candidate->dist > parameters_.max_len3_distance) return std::nullopt;
  const auto& lazy = parameters_.lazy_match;
  // The match is taken without looking ahead when there are no lazy settings, when its length
  // reaches max_lazy, or when fewer than length + 2 bytes remain.
  if (!lazy || length >= lazy->max_lazy || cursor.remaining() < std::uint64_t{length} + 2) return candidate;
  const bool good_enough = parameters_.zlib_compatible && length >= lazy->good_length;
  // In zlib-compatible mode a match of at least good_length searches the next position only a
  // quarter as deep.
  const std::uint32_t depth = good_enough ? parameters_.max_chain / 4 : parameters_.max_chain;
  // If the look-ahead finds a match, this position is predicted as a literal. Only in
  // zlib-compatible mode is that match kept for the next position; otherwise the next position
  // searches again.
  const MatchResult next = holder_->match_token_next(length, depth, cursor);
  if (!next.found()) return candidate;
  if (parameters_.zlib_compatible) cached_ = next.reference;
  return std::nullopt;
}

DeflateTokenReference TokenPredictor::find_predicted_reference(const VellomarInput& cursor) {
  // A literal was predicted but the real token is a reference, so a look-ahead match cached for
  // the next position no longer applies.
  cached_.reset();
  if (cursor.stream_position() == 0 || cursor.remaining() < shortest_match) {
    throw vellomar_error(ExitCode::PredictionFailure, "Not enough space left to find a reference");
  }
  MatchResult found = holder_->match_token(0, parameters_.max_chain, cursor);
  // When the configured chain depth finds nothing, a second search at fallback_search_depth still
  // gives a reference to correct against.
  if (!found.found()) found = holder_->match_token(0, fallback_search_depth, cursor);
  if (!found.found()) throw vellomar_error(ExitCode::PredictionFailure, "Didnt find a match " + found.debug_form());
  return found.reference;
}

void TokenPredictor::predict_reference(const DeflateTokenReference& real, const DeflateTokenReference& predicted,
                                       CorrectionBuffer& buffer, const VellomarInput& cursor) {
  // The length difference comes first, because repredict_reference uses it to decide which hop
  // kind to read next.
  push_difference(buffer, CorrectionKind::MatchLength, real.length(), predicted.length());
  try {
    if (real.len != predicted.len) {
      // repredict_reference adds 1 to what it reads here, so a hop count of 1 is stored as 0.
      buffer.push(CorrectionKind::MatchHopsAfterLength, holder_->calculate_hops(real, cursor) - 1);
    } else {
      // Equal lengths with equal distances store 0 without counting hops.
      buffer.push(CorrectionKind::MatchHops, real.dist == predicted.dist ? 0 : holder_->calculate_hops(real, cursor));
    }
  } catch (const VellomarErrorInternal& error) {
    forward(error, "calculate_hops p=" + predicted.debug_form() + ", t=" + real.debug_form());
  }
}

void TokenPredictor::predict_block(const DeflateBlock& block, CorrectionBuffer& buffer, VellomarInput& cursor,
                                   bool is_last) {
  // Resetting at every block start keeps a look-ahead match from carrying across blocks;
  // repredict_block does the same.
  cached_.reset();
  push_difference(buffer, CorrectionKind::BlockType, block_type(block), predicted_block_type(parameters_.tree_mode));
  if (const auto* stored = std::get_if<StoredBlock>(&block.contents)) {
    push_difference(buffer, CorrectionKind::StoredLength, static_cast<std::int64_t>(stored->bytes.size()),
                    predicted_stored_length);
    // Stored bytes are settled one by one so their positions enter the chains, and later matches
    // can point into them.
    for (std::size_t i = 0; i < stored->bytes.size(); ++i) settle(1, cursor);
  } else {
    const auto& tokens = *tokens_of(block);
    const std::uint64_t count = tokens.size();
    // The prediction is max_tokens_ tokens, or in the last block any count up to it, since the
    // rebuild stops at the end of the plain text. With max_tokens 5, blocks of 5 and 4 tokens and
    // a last block of 2 push 0, 5 and 0.
    const bool as_predicted = count == max_tokens_ || (is_last && count <= max_tokens_);
    check_internal(count < std::numeric_limits<std::uint32_t>::max(), "token count beyond 32 bits");
    // Any other count is stored as count + 1, keeping 0 for the prediction; the check above keeps
    // count + 1 within 32 bits.
    buffer.push(CorrectionKind::TokenCount, as_predicted ? 0 : static_cast<std::uint32_t>(count + 1));
    SymbolCounts counts;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
      const DeflateToken& token = tokens[index];
      const std::optional<DeflateTokenReference> predicted = predict_token(cursor);
      if (!predicted) {
        // 1 marks a reference where a literal was predicted.
        buffer.push(CorrectionKind::LiteralToReference, token.is_reference() ? 1 : 0);
        if (token.is_reference()) {
          DeflateTokenReference reference;
          try {
            reference = find_predicted_reference(cursor);
          } catch (const VellomarErrorInternal& error) {
            forward(error, "repredict_reference target=" + token.as_reference().debug_form() +
                               " index=" + std::to_string(index));
          }
          // Hops are counted at the token's own position, before settle moves the cursor.
          predict_reference(token.as_reference(), reference, buffer, cursor);
        }
      } else {
        // 1 marks a literal where a reference was predicted.
        buffer.push(CorrectionKind::ReferenceToLiteral, token.is_reference() ? 0 : 1);
        if (token.is_reference()) predict_reference(token.as_reference(), *predicted, buffer, cursor);
      }
      counts.count(token);
      settle(token_length(token), cursor);
    }
    // The tree corrections need the symbol counts of the whole block, so they come after all its
    // tokens.
    if (const auto* dynamic = std::get_if<DynamicBlock>(&block.contents)) predict_tree(counts, dynamic->header, buffer);
  }
  // 1 only when the block's last bit disagrees with whether the plain text is used up after it.
  buffer.push(CorrectionKind::FinalFlag, block.last != cursor.at_end() ? 1 : 0);
}

DeflateTokenReference TokenPredictor::repredict_reference(const DeflateTokenReference& predicted, RangeDecoder& decoder,
                                                          const VellomarInput& cursor, std::uint32_t index) {
  const std::int64_t difference = read_difference(decoder, CorrectionKind::MatchLength);
  const std::int64_t corrected = predicted.length() + difference;
  // Lengths outside 3..258 find no candidate, however far out they are.
  const auto length =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(corrected, 0, std::numeric_limits<std::uint32_t>::max()));
  std::uint32_t distance = predicted.dist;
  if (difference != 0) {
    // A nonzero length difference means hops were stored less 1. Predicted length 10 with
    // difference 2 gives length 12, then hop_match with the read count + 1.
    const std::uint32_t hops = decoder.read_correction(CorrectionKind::MatchHopsAfterLength) + 1;
    try {
      distance = holder_->hop_match(length, hops, cursor);
    } catch (const VellomarErrorInternal& error) {
      forward(error, "hop_match l=" + std::to_string(length) + " " + predicted.debug_form());
    }
  } else if (const std::uint32_t hops = decoder.read_correction(CorrectionKind::MatchHops); hops != 0) {
    try {
      distance = holder_->hop_match(length, hops, cursor);
    } catch (const VellomarErrorInternal& error) {
      forward(error, "recalculate_distance token " + std::to_string(index));
    }
  }
  // The token keeps its length minus 3 in eight bits: length 12 is kept as 9.
  return {static_cast<std::uint8_t>(length - shortest_match), static_cast<std::uint16_t>(distance)};
}

std::vector<DeflateToken> TokenPredictor::repredict_tokens(std::uint32_t count, RangeDecoder& decoder,
                                                           VellomarInput& cursor, SymbolCounts& counts) {
  std::vector<DeflateToken> tokens;
  // Every token takes at least one plain byte, so the bytes left bound what damaged data can ask for.
  try {
    tokens.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, cursor.remaining())));
  } catch (const std::bad_alloc&) {
    throw vellomar_error(ExitCode::OutOfMemory, "Out of memory");
  }
  // The loop also ends with the plain text, which is how a last block coded as max_tokens_ stops
  // at its real count.
  for (std::uint32_t index = 0; index < count && !cursor.at_end(); ++index) {
    const std::optional<DeflateTokenReference> predicted = predict_token(cursor);
    std::optional<DeflateTokenReference> reference;
    if (!predicted) {
      if (flipped(decoder, CorrectionKind::LiteralToReference)) {
        DeflateTokenReference candidate;
        try {
          candidate = find_predicted_reference(cursor);
        } catch (const VellomarErrorInternal& error) {
          forward(error, "repredict_reference token_count=" + std::to_string(index));
        }
        reference = repredict_reference(candidate, decoder, cursor, index);
      }
    } else if (!flipped(decoder, CorrectionKind::ReferenceToLiteral)) {
      reference = repredict_reference(*predicted, decoder, cursor, index);
    }
    const DeflateToken token =
        reference ? DeflateToken::reference(*reference) : DeflateToken::literal(cursor.text().data[cursor.pos()]);
    tokens.push_back(token);
    counts.count(token);
    settle(token_length(token), cursor);
  }
  return tokens;
}

StoredBlock TokenPredictor::repredict_stored(RangeDecoder& decoder, VellomarInput& cursor) {
  // The length 65535 + difference must lie in 0..65535 and fit in the bytes left, or
  // InvalidDeflate is thrown.
  const std::int64_t length = predicted_stored_length + read_difference(decoder, CorrectionKind::StoredLength);
  if (length < 0 || length > predicted_stored_length || static_cast<std::uint64_t>(length) > cursor.remaining()) {
    throw vellomar_error(ExitCode::InvalidDeflate, "Invalid stored block len");
  }
  const auto begin = cursor.text().data.begin() + cursor.pos();
  StoredBlock stored{std::vector<std::uint8_t>(begin, begin + length)};
  for (std::int64_t i = 0; i < length; ++i) settle(1, cursor);
  return stored;
}

DeflateBlock TokenPredictor::repredict_block(RangeDecoder& decoder, VellomarInput& cursor) {
  cached_.reset();
  const std::int64_t type =
      predicted_block_type(parameters_.tree_mode) + read_difference(decoder, CorrectionKind::BlockType);
  DeflateBlock block;
  if (type == stored_type) {
    block.contents = repredict_stored(decoder, cursor);
  } else if (type == fixed_type || type == dynamic_type) {
    const std::uint32_t coded = decoder.read_correction(CorrectionKind::TokenCount);
    // Coded 0 stands for max_tokens_; any other value is count + 1.
    const std::uint32_t count = coded == 0 ? max_tokens_ : coded - 1;
    SymbolCounts counts;
    std::vector<DeflateToken> tokens = repredict_tokens(count, decoder, cursor, counts);
    if (type == fixed_type) {
      block.contents = FixedBlock{std::move(tokens)};
    } else {
      // The tree is read after all tokens, because its prediction needs their counts, as in
      // predict_block.
      block.contents = DynamicBlock{std::move(tokens), repredict_tree(counts, decoder)};
    }
  } else {
    // A corrected type other than 0, 1 or 2 throws InvalidDeflate.
    throw vellomar_error(ExitCode::InvalidDeflate, "Invalid block type");
  }
  // The block is last when the cursor is at the end and the flag is 0, or not at the end and the
  // flag is 1.
  block.last = cursor.at_end() != flipped(decoder, CorrectionKind::FinalFlag);
  return block;
}

}  // namespace deflate_rebuild
