/*
 * Holds the shared state behind one writer and one reader of a reply stream. The writer gets a
 * buffer from empty_piece(), fills it and send()s it onto the queue. The reader gets it with
 * take() or wait(), and when the piece is destroyed its buffer goes back to the spare list, which
 * keeps the pieces count bounded. Every field of ReplyStreamState is guarded by its mutex. close()
 * sets reader_gone, which wakes a blocked writer so that it stops, and buffers that come back
 * after that are freed instead of kept.
 */
#include "lib/reply_stream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace qv {

struct ReplyStreamState {
  std::mutex mutex;
  std::condition_variable room;     // a piece came back, or the reader went
  std::condition_variable arrived;  // a piece or the end was queued, or the reader went
  std::deque<StreamPiece> queued;
  std::vector<std::unique_ptr<std::uint8_t[]>> spare;
  std::size_t pieces = 0;  // allocated and not yet freed
  bool ended = false;
  std::optional<Failure> failure;
  bool reader_gone = false;
  std::function<void()> ready;

  // The end and a closed reader count as something to report, so wait() also wakes for them, not
  // only for pieces.
  bool has_next() const { return reader_gone || !queued.empty() || ended; }

  // Callers hold the mutex here, so `ready` runs under the lock; that is why it must not call back
  // into the stream.
  void arrive() {
    arrived.notify_all();
    if (ready) ready();
  }

  void give_back(std::unique_ptr<std::uint8_t[]> memory) {
    {
      const std::lock_guard lock(mutex);
      // After close() the spare list is gone, so a returning buffer is freed here as `memory`
      // leaves scope, and it leaves the count.
      if (reader_gone) {
        --pieces;
      } else {
        spare.push_back(std::move(memory));
      }
    }
    room.notify_all();
  }
};

StreamPiece::StreamPiece(std::shared_ptr<ReplyStreamState> stream, std::unique_ptr<std::uint8_t[]> memory)
    : stream_(std::move(stream)), memory_(std::move(memory)) {}

StreamPiece& StreamPiece::operator=(StreamPiece&& other) noexcept {
  if (this != &other) {
    // Hands back this piece's own buffer before it takes the other's; otherwise that buffer would
    // stay counted forever.
    give_back();
    stream_ = std::move(other.stream_);
    memory_ = std::move(other.memory_);
    size_ = other.size_;
  }
  return *this;
}

void StreamPiece::give_back() {
  if (stream_ && memory_) stream_->give_back(std::move(memory_));
}

StreamWriter::~StreamWriter() {
  // Every writer ends its stream; one that cannot say why leaves the page at least an error, never a short file.
  if (stream_) fail(Failure(FailureKind::read_cut));
}

std::optional<StreamPiece> StreamWriter::empty_piece() {
  std::unique_lock lock(stream_->mutex);
  // With kPiecesInFlight at 4, the fifth call blocks until a piece is given back or the reader
  // closes.
  stream_->room.wait(lock, [&] {
    return stream_->reader_gone || !stream_->spare.empty() || stream_->pieces < kPiecesInFlight;
  });
  if (stream_->reader_gone) return std::nullopt;
  if (!stream_->spare.empty()) {
    auto memory = std::move(stream_->spare.back());
    stream_->spare.pop_back();
    return StreamPiece(stream_, std::move(memory));
  }
  // The slot is counted under the lock before allocating; the catch uncounts it if allocation
  // throws.
  ++stream_->pieces;
  lock.unlock();
  try {
    // Not zeroed: the reading fills it.
    return StreamPiece(stream_, std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize));
  } catch (...) {
    const std::lock_guard relock(stream_->mutex);
    --stream_->pieces;
    throw;
  }
}

void StreamWriter::send(StreamPiece piece) {
  std::unique_lock lock(stream_->mutex);
  if (stream_->reader_gone) {
    // Destroying the piece calls give_back, which takes this same mutex, so the lock must be
    // released first.
    lock.unlock();
    return;  // the piece goes back as it leaves this scope
  }
  stream_->queued.push_back(std::move(piece));
  stream_->arrive();
}

void StreamWriter::finish() {
  if (!stream_) return;
  // Moving stream_ out makes later finish(), fail() and the destructor do nothing.
  const auto stream = std::move(stream_);
  const std::lock_guard lock(stream->mutex);
  stream->ended = true;
  stream->arrive();
}

void StreamWriter::fail(Failure failure) {
  if (!stream_) return;
  const auto stream = std::move(stream_);
  const std::lock_guard lock(stream->mutex);
  stream->ended = true;
  stream->failure = std::move(failure);
  stream->arrive();
}

StreamReader::Item StreamReader::take() {
  std::unique_lock lock(stream_->mutex);
  Item item;
  if (stream_->reader_gone) {
    item.kind = Item::Kind::closed;
  } else if (!stream_->queued.empty()) {
    item.kind = Item::Kind::piece;
    item.piece = std::move(stream_->queued.front());
    stream_->queued.pop_front();
  } else if (stream_->ended) {
    item.kind = stream_->failure ? Item::Kind::failed : Item::Kind::finished;
    item.error = stream_->failure;
  }
  return item;
}

StreamReader::Item StreamReader::wait(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(stream_->mutex);
    // Returns on timeout too; take() may then answer nothing_yet.
    stream_->arrived.wait_for(lock, timeout, [&] { return stream_->has_next(); });
  }
  return take();
}

bool StreamReader::has_next() const {
  const std::lock_guard lock(stream_->mutex);
  return stream_->has_next();
}

void StreamReader::set_ready(std::function<void()> ready) {
  const std::lock_guard lock(stream_->mutex);
  if (!stream_->reader_gone) stream_->ready = std::move(ready);
}

void StreamReader::close() {
  // These are destroyed after the lock is released, because dropping queued pieces calls
  // give_back, which locks the mutex.
  std::deque<StreamPiece> dropped;
  std::vector<std::unique_ptr<std::uint8_t[]>> freed;
  {
    const std::lock_guard lock(stream_->mutex);
    if (stream_->reader_gone) return;
    stream_->reader_gone = true;
    stream_->ready = nullptr;
    // Spare buffers are freed here and leave the count now. Queued ones leave it through give_back
    // once `dropped` is destroyed.
    stream_->pieces -= stream_->spare.size();
    freed.swap(stream_->spare);
    dropped.swap(stream_->queued);
  }
  stream_->room.notify_all();
  stream_->arrived.notify_all();
}

std::pair<StreamWriter, std::shared_ptr<StreamReader>> make_reply_stream(std::uint64_t expected_size) {
  auto state = std::make_shared<ReplyStreamState>();
  return {StreamWriter(state), std::make_shared<StreamReader>(state, expected_size)};
}

}  // namespace qv
