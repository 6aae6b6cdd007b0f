// Raw reply bytes that reach the page in pieces while they are still being read: one writer (a blocking job)
// and one reader (the transport). At most kPiecesInFlight pieces of kPieceSize bytes exist per stream, queued
// or on their way out, so a slow page holds up the reading instead of filling memory; the pieces are reused, so
// a long stream touches no fresh memory. A reader that goes away makes the writer stop. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/failure.h"

namespace qv {

inline constexpr std::size_t kPieceSize = 1u << 20;
inline constexpr std::size_t kPiecesInFlight = 4;

struct ReplyStreamState;

// One piece of the stream. Going out of scope hands its memory back to the stream for the next piece.
class StreamPiece {
 public:
  StreamPiece(std::shared_ptr<ReplyStreamState> stream, std::unique_ptr<std::uint8_t[]> memory);
  StreamPiece(StreamPiece&&) noexcept = default;
  StreamPiece& operator=(StreamPiece&& other) noexcept;
  ~StreamPiece() { give_back(); }

  std::span<std::uint8_t> room() { return {memory_.get(), kPieceSize}; }
  std::span<const std::uint8_t> bytes() const { return {memory_.get(), size_}; }
  void set_size(std::size_t size) { size_ = size; }

 private:
  void give_back();

  std::shared_ptr<ReplyStreamState> stream_;
  std::unique_ptr<std::uint8_t[]> memory_;
  std::size_t size_ = 0;
};

// The writer's end. Destroyed before finish() or fail(), it ends the stream as failed.
class StreamWriter {
 public:
  explicit StreamWriter(std::shared_ptr<ReplyStreamState> stream) : stream_(std::move(stream)) {}
  StreamWriter(StreamWriter&&) noexcept = default;
  ~StreamWriter();

  // Waits until a piece is free; nullopt once the reader has gone, when nothing more should be read.
  std::optional<StreamPiece> empty_piece();
  void send(StreamPiece piece);
  // Ends the stream; the first of the two counts.
  void finish();
  void fail(Failure failure);

 private:
  std::shared_ptr<ReplyStreamState> stream_;
};

// The reader's end. Closing it (or destroying it) tells the writer to stop; queued pieces are dropped.
class StreamReader {
 public:
  struct Item {
    enum class Kind { nothing_yet, piece, finished, failed, closed } kind = Kind::nothing_yet;
    std::optional<StreamPiece> piece;
    std::optional<Failure> error;  // set when the stream failed
  };

  StreamReader(std::shared_ptr<ReplyStreamState> stream, std::uint64_t expected_size)
      : stream_(std::move(stream)), expected_size_(expected_size) {}
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader() { close(); }

  // The size the file had when the reading started: the page's first guess of the whole reply.
  std::uint64_t expected_size() const { return expected_size_; }
  // The next piece or the end, without waiting (nothing_yet when the writer has not got that far).
  Item take();
  // The same, waiting at most `timeout` for something to arrive.
  Item wait(std::chrono::milliseconds timeout);
  // Whether take() would answer something other than nothing_yet.
  bool has_next() const;
  // `ready` is called from the writer's thread whenever something arrives, until close(); it must not call
  // back into the stream.
  void set_ready(std::function<void()> ready);
  void close();

 private:
  std::shared_ptr<ReplyStreamState> stream_;
  std::uint64_t expected_size_;
};

// A new stream's two ends.
std::pair<StreamWriter, std::shared_ptr<StreamReader>> make_reply_stream(std::uint64_t expected_size);

}  // namespace qv
