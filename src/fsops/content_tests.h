// The content test of a search: whether a file below the content limit holds the needle (NeedleFinder), run
// on a few threads of its own, so that files are read and scanned side by side while the walk goes on.
// A file is read in pieces through the file-system seam, each looked at as it arrives, and no further than a match;
// a read that answers less than asked ends the file only once the size it was seen with is read. A file that
// cannot be opened as a regular file, is a link, or cannot be read holds nothing.
// Tests are queued and their answers taken by one thread, in the order queued.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "fsops/folder_walk.h"
#include "fsops/needle_finder.h"

namespace qv {

// How much of a file is read, and looked at, at a time.
constexpr std::size_t kContentPieceBytes = 128 * 1024;

class ContentTests {
 public:
  // `needle` as typed, not empty; files are read through `files`, which outlives this.
  ContentTests(std::string_view needle, unsigned threads, dorvex::FileSystem& files);
  // Tests not yet begun are dropped; those running are waited for.
  ~ContentTests();
  ContentTests(const ContentTests&) = delete;
  ContentTests& operator=(const ContentTests&) = delete;

  // Queues the test of the entry `name` of `folder`.
  void queue(std::shared_ptr<const OpenFolder> folder, std::string name);
  // Whether the oldest test whose answer was not taken yet has ended. There must be one.
  bool oldest_ended();
  // Takes the answer of that test, waiting for it; rethrows what the test threw (memory running out).
  bool take_oldest();

 private:
  struct Test {
    std::uint64_t number;
    std::shared_ptr<const OpenFolder> folder;
    std::string name;
  };
  struct Answer {
    bool ended = false;
    bool holds = false;
    std::exception_ptr failure;
  };
  void work();

  const NeedleFinder finder_;
  dorvex::FileSystem& files_;
  std::mutex mutex_;
  std::condition_variable queued_;  // a test to begin, or closing
  std::condition_variable ended_;   // the oldest answer is in
  std::deque<Test> tests_;          // not begun
  std::deque<Answer> answers_;      // of the tests from number taken_ on
  std::uint64_t queued_count_ = 0;
  std::uint64_t taken_ = 0;
  bool closing_ = false;
  std::vector<std::jthread> threads_;  // last: they start once everything above is in place
};

}  // namespace qv
