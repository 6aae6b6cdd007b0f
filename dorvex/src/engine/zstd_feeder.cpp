// The workers' progress (ZSTD_getFrameProgression) is in zstd's experimental interface.
#define ZSTD_STATIC_LINKING_ONLY
#include "engine/zstd_feeder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "dorvex/io_error.h"

namespace dorvex {
namespace {

constexpr std::size_t kOutputPiece = 32768;
// Input handed over and not yet given to zstd, at most.
constexpr std::size_t kAhead = 262144;
// How often a waiting thread looks again: the job's thread passes its checkpoint each time.
constexpr auto kPoll = std::chrono::milliseconds(2);

}  // namespace

struct ZstdFeeder::Shared {
  std::mutex mutex;
  std::condition_variable wake;     // the thread's: input, a request, or the end came
  std::condition_variable changed;  // the job's thread's: input taken, output come, a request done, a failure
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> output;
  std::optional<ZSTD_EndDirective> request;  // a flush or the frame's end, until it is done
  std::optional<std::string> failure;        // zstd's error name; the thread has ended
  bool frame_ended = false;
  bool stop = false;
};

ZstdFeeder::ZstdFeeder(ZstdContext context, std::uint32_t workers) : shared_(std::make_shared<Shared>()) {
  try {
    thread_ = std::thread(run, std::move(context), workers, shared_);
  } catch (const std::system_error& error) {
    throw IoError(IoErrorKind::Other, error.what());
  }
}

ZstdFeeder::~ZstdFeeder() {
  bool ended = false;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    ended = shared_->frame_ended;
  }
  shared_->wake.notify_one();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void ZstdFeeder::wait_until(const std::function<bool()>& done, ByteWriter& out,
                            const std::function<void()>& between) {
  // Called from within a write of the output (`out` passing the job's checkpoint, which settles a paused job),
  // it leaves the output to that write's caller: written now, it would land inside the output being written.
  const bool writes = !writing_;
  for (;;) {
    std::vector<std::uint8_t> output;
    bool finished = false;
    {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait_for(lock, kPoll, [&] {
        return done() || (writes && !shared_->output.empty()) || shared_->failure.has_value();
      });
      if (shared_->failure) throw IoError(IoErrorKind::Other, *shared_->failure);
      if (writes) output.swap(shared_->output);
      finished = done();
    }
    if (!output.empty()) write_out(output, out);
    if (finished) return;
    if (between) between();
  }
}

void ZstdFeeder::write_out(std::span<const std::uint8_t> output, ByteWriter& out) {
  writing_ = true;
  try {
    out.write(output);
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

void ZstdFeeder::feed(std::span<const std::uint8_t> bytes, ByteWriter& out, const std::function<void()>& between) {
  while (!bytes.empty()) {
    wait_until([&] { return shared_->input.size() < kAhead; }, out, between);
    std::size_t taken = 0;
    {
      const std::lock_guard lock(shared_->mutex);
      taken = std::min(bytes.size(), kAhead - shared_->input.size());
      shared_->input.insert(shared_->input.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    shared_->wake.notify_one();
    bytes = bytes.subspan(taken);
  }
}

void ZstdFeeder::drain(ZSTD_EndDirective directive, ByteWriter& out, const std::function<void()>& between) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->frame_ended) return;
    // a drain asked for while another one runs (a pause while the frame ends) waits for that one
    if (!shared_->request) shared_->request = directive;
  }
  shared_->wake.notify_one();
  wait_until([&] { return !shared_->request && shared_->input.empty(); }, out, between);
}

// Gives zstd the input and the requests handed over, until told to stop; the context goes with the thread,
// after the workers' jobs.
void ZstdFeeder::run(ZstdContext context, std::uint32_t workers, const std::shared_ptr<Shared>& shared) {
  std::vector<std::uint8_t> piece;
  std::vector<std::uint8_t> produced(kOutputPiece);
  std::unique_lock lock(shared->mutex);
  // One call, made without the lock; its output is handed over. Nothing when the thread is to end.
  const auto call = [&](ZSTD_inBuffer& input, ZSTD_EndDirective directive) -> std::optional<std::size_t> {
    lock.unlock();
    ZSTD_outBuffer output{produced.data(), produced.size(), 0};
    const std::size_t remaining = ZSTD_compressStream2(context.get(), &output, &input, directive);
    lock.lock();
    if (ZSTD_isError(remaining)) shared->failure = ZSTD_getErrorName(remaining);
    shared->output.insert(shared->output.end(), produced.begin(),
                          produced.begin() + static_cast<std::ptrdiff_t>(output.pos));
    shared->changed.notify_all();
    if (shared->stop || shared->failure) return std::nullopt;
    return remaining;
  };
  // Input goes to zstd while a worker is free: a job cut with every worker busy would wait for one, adding to
  // the work a pause waits for.
  const auto wait_for_a_worker = [&] {
    while (!shared->stop && ZSTD_getFrameProgression(context.get()).nbActiveWorkers >= workers) {
      shared->wake.wait_for(lock, kPoll);
    }
    return !shared->stop;
  };
  try {
    for (;;) {
      shared->wake.wait(lock, [&] { return shared->stop || !shared->input.empty() || shared->request.has_value(); });
      if (shared->stop) return;
      if (!shared->input.empty()) {
        piece.clear();
        piece.swap(shared->input);
        shared->changed.notify_all();
        ZSTD_inBuffer input{piece.data(), piece.size(), 0};
        while (input.pos < input.size) {
          if (!wait_for_a_worker() || !call(input, ZSTD_e_continue)) return;
        }
        continue;
      }
      const ZSTD_EndDirective directive = *shared->request;
      for (;;) {
        ZSTD_inBuffer none{nullptr, 0, 0};
        const std::optional<std::size_t> remaining = call(none, directive);
        if (!remaining) return;
        if (*remaining == 0) break;
      }
      shared->request.reset();
      shared->frame_ended = directive == ZSTD_e_end;
      shared->changed.notify_all();
    }
  } catch (const std::exception& error) {
    // memory for the output ran out: the job's thread fails with it
    if (!lock.owns_lock()) lock.lock();
    shared->failure = error.what();
    shared->changed.notify_all();
  }
}

}  // namespace dorvex
