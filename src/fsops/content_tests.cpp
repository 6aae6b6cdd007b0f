/*
 * Runs content tests on worker threads. queue() appends a numbered test and an empty answer slot.
 * A worker takes the test, reads the file into a FileText it keeps, asks the NeedleFinder about
 * each piece, and stores the answer in the slot for that number. take_oldest() waits on the front
 * slot, so answers leave in queue order whatever order the workers finish in.
 */
#include "fsops/content_tests.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <qv_contract/core_limits.h>

#include "fsops/fs_error.h"
#include "fsops/regular_file.h"

namespace qv {
namespace {

// The bytes of one file as they are read, in a buffer that a thread keeps for all its files.
class FileText {
 public:
  enum class Read { kMore, kEnd, kFailed };

  // Starts a file seen with `expected` bytes: room for them and a read past them.
  void start(std::size_t expected) {
    size_ = 0;
    expected_ = expected;
    // The buffer only grows, so a thread's later, smaller files reuse it.
    if (bytes_.size() < expected + kContentPieceBytes) bytes_.resize(expected + kContentPieceBytes);
  }
  // Appends the next piece. kEnd may come with bytes: a short read once the file has its size ends it, which
  // spares a read for the end alone.
  Read read_piece(dorvex::FileSystem& files, int fd) {
    // Doubling always leaves room for one more piece, because the buffer starts with at least one
    // piece of room. For example, a file seen at 10 KiB starts with 138 KiB, and once 128 KiB are
    // in, the buffer grows to 276 KiB.
    if (bytes_.size() < size_ + kContentPieceBytes) bytes_.resize(2 * bytes_.size());
    for (;;) {
      const ssize_t got = files.read(fd, bytes_.data() + size_, kContentPieceBytes);
      if (got > 0) {
        size_ += static_cast<std::size_t>(got);
        // A full piece never ends the file, and a short piece ends it only once the seen size is
        // reached. Otherwise only a read of 0 ends it.
        return static_cast<std::size_t>(got) < kContentPieceBytes && size_ >= expected_ ? Read::kEnd : Read::kMore;
      }
      if (got == 0) return Read::kEnd;
      if (errno != EINTR) return Read::kFailed;
    }
  }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
  std::size_t expected_ = 0;
};

std::optional<OpenedFile> open_file(int folder_fd, const std::string& name) {
  try {
    return open_regular_file_at(folder_fd, name);
  } catch (const FsError&) {
    return std::nullopt;  // a file that cannot be opened is simply no hit
  }
}

bool file_holds(dorvex::FileSystem& files, int folder_fd, const std::string& name, const NeedleFinder& finder,
                FileText& text) {
  const std::optional<OpenedFile> file = open_file(folder_fd, name);
  if (!file || static_cast<std::uint64_t>(file->info.st_size) >= kSearchContentBytes) return false;
  text.start(static_cast<std::size_t>(file->info.st_size));
  std::size_t from = 0;
  bool whole_text = false;
  for (;;) {
    const FileText::Read read = text.read_piece(files, file->fd.get());
    if (read == FileText::Read::kFailed) return false;
    const bool complete = read == FileText::Read::kEnd;
    if (!whole_text) {
      // Each pass looks only at [from, until), so no range is passed twice. After kWholeText,
      // pieces are no longer looked at, and the file is judged whole at its end.
      const std::size_t until = finder.settled(text.view().size(), complete);
      switch (finder.look(text.view(), from, until)) {
        case NeedleFinder::Verdict::kFound:
          return true;
        case NeedleFinder::Verdict::kWholeText:
          whole_text = true;
          break;
        case NeedleFinder::Verdict::kNotYet:
          from = until;
          break;
      }
    }
    if (complete) return whole_text && finder.whole_text_holds(text.view());
  }
}

}  // namespace

ContentTests::ContentTests(std::string_view needle, unsigned threads, dorvex::FileSystem& files)
    : finder_(needle), files_(files) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ContentTests::~ContentTests() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  // Clearing the jthreads joins them: each worker finishes the test it is running, then sees
  // closing_ and returns without taking another.
  threads_.clear();
}

void ContentTests::queue(std::shared_ptr<const OpenFolder> folder, std::string name) {
  {
    const std::lock_guard lock(mutex_);
    tests_.push_back({queued_count_++, std::move(folder), std::move(name)});
    // A slot's index is its test's number minus taken_; pushing one slot per test and popping one
    // per take keeps that in step.
    answers_.emplace_back();
  }
  queued_.notify_one();
}

bool ContentTests::oldest_ended() {
  const std::lock_guard lock(mutex_);
  return answers_.front().ended;
}

bool ContentTests::take_oldest() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return answers_.front().ended; });
  const Answer answer = std::move(answers_.front());
  answers_.pop_front();
  ++taken_;
  lock.unlock();
  if (answer.failure) std::rethrow_exception(answer.failure);
  return answer.holds;
}

void ContentTests::work() {
  FileText text;
  for (;;) {
    Test test;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return closing_ || !tests_.empty(); });
      if (closing_) return;
      test = std::move(tests_.front());
      tests_.pop_front();
    }
    Answer answer{true, false, nullptr};
    try {
      answer.holds = file_holds(files_, test.folder->fd(), test.name, finder_, text);
    } catch (...) {
      answer.failure = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    // A test that ends out of order only fills its slot. take_oldest waits on the front slot
    // alone, so only the oldest test's end needs to notify.
    const bool oldest = test.number == taken_;
    answers_[test.number - taken_] = std::move(answer);
    if (oldest) ended_.notify_one();
  }
}

}  // namespace qv
