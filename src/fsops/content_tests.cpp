#include "fsops/content_tests.h"

#include <unistd.h>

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

  void clear() { size_ = 0; }
  Read read_piece(int fd) {
    if (bytes_.size() < size_ + kContentPieceBytes) bytes_.resize(std::max(2 * bytes_.size(), size_ + kContentPieceBytes));
    for (;;) {
      const ssize_t got = ::read(fd, bytes_.data() + size_, kContentPieceBytes);
      if (got > 0) {
        size_ += static_cast<std::size_t>(got);
        return Read::kMore;
      }
      if (got == 0) return Read::kEnd;
      if (errno != EINTR) return Read::kFailed;
    }
  }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

std::optional<OpenedFile> open_file(int folder_fd, const std::string& name) {
  try {
    return open_regular_file_at(folder_fd, name);
  } catch (const FsError&) {
    return std::nullopt;  // a file that cannot be opened is simply no hit
  }
}

bool file_holds(int folder_fd, const std::string& name, const NeedleFinder& finder, FileText& text) {
  const std::optional<OpenedFile> file = open_file(folder_fd, name);
  if (!file || static_cast<std::uint64_t>(file->info.st_size) >= kSearchContentBytes) return false;
  text.clear();
  std::size_t from = 0;
  bool whole_text = false;
  for (;;) {
    const FileText::Read read = text.read_piece(file->fd.get());
    if (read == FileText::Read::kFailed) return false;
    const bool complete = read == FileText::Read::kEnd;
    if (!whole_text) {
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

ContentTests::ContentTests(std::string_view needle, unsigned threads) : finder_(needle) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ContentTests::~ContentTests() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  threads_.clear();
}

std::future<bool> ContentTests::queue(std::shared_ptr<const OpenFolder> folder, std::string name) {
  Test test{std::move(folder), std::move(name), {}};
  std::future<bool> answer = test.answer.get_future();
  {
    const std::lock_guard lock(mutex_);
    tests_.push_back(std::move(test));
  }
  queued_.notify_one();
  return answer;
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
    try {
      test.answer.set_value(file_holds(test.folder->fd(), test.name, finder_, text));
    } catch (...) {
      test.answer.set_exception(std::current_exception());
    }
  }
}

}  // namespace qv
