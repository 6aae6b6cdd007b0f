/*
 * Builds repeatable PPMd test inputs and runs the coders over whole buffers. varied_text first
 * draws a vocabulary of syllable words from a seeded mt19937_64, then emits a skewed stream of
 * those words, numbers and breaks, so equal seeds always give equal bytes. ppmd_encode_all gathers
 * the encoder's output in a VectorOutput. ppmd_decode_all feeds those bytes back through a
 * SpanInput in fixed-size pieces until the decoder reports that it has finished.
 */
#include "support/ppmd_test_data.h"

#include <random>
#include <string>

#include "engine/ppmd/ppmd_decoder.h"
#include "engine/ppmd/ppmd_encoder.h"
#include "support/ppmd_memory_streams.h"

namespace dorvex::testing {

std::vector<std::uint8_t> varied_text(std::size_t size, std::uint64_t seed) {
  static constexpr const char* kSyllables[] = {"an", "be", "con", "de", "ex", "for", "ge", "hi", "in", "ject",
                                               "ka", "lo", "men", "no", "or", "pre", "qu", "re", "st", "tion",
                                               "un", "ver", "wa", "xi", "yo", "ze", "th", "ough", "ly", "ment"};
  static constexpr const char* kBreaks[] = {" ", " ", " ", " ", " ", " ", ", ", ". ", ".\n", "\n\n"};
  constexpr std::size_t kVocabulary = 4000;
  std::mt19937_64 random(seed);
  std::vector<std::string> words(kVocabulary);
  for (std::string& word : words) {
    // Each word gets 1 to 4 syllables; nothing stops two vocabulary slots from holding the same
    // word.
    for (unsigned syllables = 1 + random() % 4; syllables != 0; --syllables) {
      word += kSyllables[random() % std::size(kSyllables)];
    }
  }
  std::vector<std::uint8_t> text;
  // The loop overshoots by at most one word plus a break (18 bytes at most, or 5 digits plus a
  // break), so size + 64 is never exceeded and the vector never reallocates.
  text.reserve(size + 64);
  while (text.size() < size) {
    // Products of two uniform picks favour the first words, roughly as word use does in prose.
    const std::size_t pick = (random() % kVocabulary) * (random() % kVocabulary) / kVocabulary;
    // About one slot in 23 becomes a number from 0 to 99999 instead of a word.
    std::string word = random() % 23 == 0 ? std::to_string(random() % 100000) : words[pick];
    word += kBreaks[random() % std::size(kBreaks)];
    text.insert(text.end(), word.begin(), word.end());
  }
  // Cuts off the overshoot, so the text may end mid-word; size 0 gives an empty vector.
  text.resize(size);
  return text;
}

std::vector<std::uint8_t> ppmd_encode_all(const PpmdParams& params, std::span<const std::uint8_t> plain) {
  VectorOutput output;
  PpmdEncoder encoder(params, output);
  encoder.encode(plain);
  // finish runs before the bytes are moved out, so whatever it writes is part of the result.
  encoder.finish();
  return std::move(output.bytes);
}

std::vector<std::uint8_t> ppmd_decode_all(const PpmdParams& params, std::span<const std::uint8_t> packed,
                                          std::size_t piece_size) {
  SpanInput input(packed);
  PpmdDecoder decoder(params, input);
  // start is called once, before any decode.
  decoder.start();
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> piece(piece_size);
  while (!decoder.finished()) {
    // produced may be less than piece_size; only that many bytes of piece are kept. A stream that
    // ends before the decoder finishes makes SpanInput throw.
    const std::size_t produced = decoder.decode(piece);
    plain.insert(plain.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(produced));
  }
  return plain;
}

}  // namespace dorvex::testing
